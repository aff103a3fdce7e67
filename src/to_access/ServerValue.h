#pragma once

// A value of a server row as the variant that is handed to an Access field: numbers as numbers
// (decimals exact), dates and times as dates, blobs as bytes, text as text, NULL as null.

#include "adox/Variant.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {

adox::Variant serverValue(const mysql::Field& field);

}  // namespace velunder
