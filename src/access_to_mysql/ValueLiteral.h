#pragma once

#include <string>

#include "adox/Variant.h"

namespace velunder::mysql {
class Connection;
}

namespace velunder {

// Appends an Access value to `out` as an exact MySQL literal: NULL; Yes/No as 1 or 0; numbers in
// plain decimal (currency and decimals exactly, never through a double); dates as
// 'YYYY-MM-DD HH:MM:SS'; text escaped for the connection; bytes as X'..'. Throws EConvertError for
// a value MySQL cannot hold (an infinite number, a date outside the calendar).
void appendValueLiteral(std::string& out, const adox::Variant& value, mysql::Connection& c);

}  // namespace velunder
