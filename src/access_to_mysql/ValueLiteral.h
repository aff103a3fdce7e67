#pragma once

#include <string>

#include "jet/format/Value.h"

namespace velunder {

// Appends a stored Access value to `out` as an exact MySQL literal: NULL; Yes/No as 1 or 0;
// numbers in plain decimal (currency and decimals exactly, never through a double); dates as
// 'YYYY-MM-DD HH:MM:SS'; text escaped for a utf8mb4 connection (`noBackslashEscapes` as the
// session's mode says); replication IDs as '{..}'; bytes as _binary'..'. Throws EConvertError for a
// value MySQL cannot hold (an infinite number, a date outside the calendar).
void appendValueLiteral(std::string& out, const jet::Value& value, bool noBackslashEscapes);

}  // namespace velunder
