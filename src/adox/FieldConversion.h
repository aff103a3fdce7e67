#pragma once

// How a field converts what it receives, as the Jet provider does: a number into a text column
// becomes its text, a text into a number or date column is parsed or refused. Nothing is rounded
// or cut silently: a value the column cannot hold exactly is refused with an error naming the
// column and the value.

#include <string>

#include "adox/Variant.h"
#include "jet/api/Values.h"

namespace velunder::adox {

// The column a value is going into.
struct FieldTarget {
    std::string name;
    std::string table;  // for messages
    jet::ColumnType type = jet::ColumnType::Text;
    int length = 255;  // text: characters; binary: bytes
    int precision = 18;
    int scale = 0;
};

jet::Value toJetValue(const Variant& value, const FieldTarget& target);

// The variant a stored value reads as.
Variant fromJetValue(const jet::Value& value);

// Number of UTF-16 code units of a UTF-8 text (the unit Jet counts a text column's size in);
// -1 for text that is not valid UTF-8.
long utf16Length(const std::string& utf8);

}  // namespace velunder::adox
