#pragma once

// A value of a server row on its way into an Access field. The common pairs (numbers into number
// columns, text into text, dates into both kinds of date column, bytes into binary) go straight
// from the server's text to the engine's value; the rest go as the variant a field converts:
// numbers as numbers (decimals exact), dates and times as dates, blobs as bytes, text as text,
// NULL as null.

#include <optional>
#include <variant>

#include "adox/FieldConversion.h"
#include "adox/Variant.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {

// A value of a row: in the engine's form for its column, or the server's variant.
using ServerCell = std::variant<jet::Value, adox::Variant>;

// The value of `field` for the column `target`: in the engine's form when the pair is a common
// one and the column holds the value (the very value the field conversion makes of the variant),
// the server's variant otherwise and always without a target, for the field conversion to
// convert or refuse by name. The server's text is read once either way.
ServerCell serverCell(const mysql::Field& field, const adox::FieldTarget* target);

// The server's variant: numbers as numbers (decimals exact), dates and times as dates, blobs as
// bytes, text as text, NULL as null.
adox::Variant serverValue(const mysql::Field& field);

// The value in the engine's form for the column `target`, when the pair is a common one and the
// column holds the value: the very value the field conversion makes of serverValue(field).
// Nothing otherwise; the field conversion then converts the variant or names why the column
// refuses it.
std::optional<jet::Value> serverJetValue(const mysql::Field& field,
                                         const adox::FieldTarget& target);

}  // namespace velunder
