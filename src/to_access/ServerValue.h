#pragma once

// A value of a server row on its way into an Access field. The common pairs (numbers into number
// columns, text into text, dates into dates, bytes into binary) go straight from the server's
// text to the engine's value; the rest go as the variant a field converts: numbers as numbers
// (decimals exact), dates and times as dates, blobs as bytes, text as text, NULL as null.

#include <optional>

#include "adox/FieldConversion.h"
#include "adox/Variant.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {

adox::Variant serverValue(const mysql::Field& field);

// The value in the engine's form for the column `target`, when the pair is a common one and the
// column holds the value: the very value the field conversion makes of serverValue(field).
// Nothing otherwise; the field conversion then converts the variant or names why the column
// refuses it.
std::optional<jet::Value> serverJetValue(const mysql::Field& field,
                                         const adox::FieldTarget& target);

}  // namespace velunder
