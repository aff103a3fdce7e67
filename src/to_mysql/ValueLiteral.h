#pragma once

#include <string>

#include "common/Exception.h"
#include "jet/api/Values.h"

namespace velunder {

// Appends a stored Access value to `out` as an exact MySQL literal: NULL; Yes/No as 1 or 0;
// numbers in plain decimal (currency and decimals exactly, never through a double); dates as
// 'YYYY-MM-DD HH:MM:SS'; text escaped for a utf8mb4 connection (`noBackslashEscapes` as the
// session's mode says); replication IDs as '{..}'; bytes as _binary'..'. Throws EConvertError for a
// value MySQL cannot hold (an infinite number, a date outside the calendar).
void appendValueLiteral(std::string& out, const jet::Value& value, bool noBackslashEscapes);

// A value whose column's MySQL type cannot hold it exactly (a Date/Time Extended value with a
// seventh digit of a second); whoever knows the column puts its table and column in front.
class EUnfitValue : public EConvertError {
  public:
    using EConvertError::EConvertError;
};

}  // namespace velunder
