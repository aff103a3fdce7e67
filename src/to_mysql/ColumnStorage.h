#pragma once

#include <string>

#include "adox/Column.h"
#include "to_mysql/TableFit.h"

namespace velunder {

// What the MySQL type a column is written as takes in the server's rows and keys (its name and
// size; nullability and default are left to the caller).
FitColumn fitColumnOf(const adox::Column& column);

// The MySQL type a column is written as ("integer ", "varchar(50) ", ...).
std::string columnTypeText(const adox::Column& column);

}  // namespace velunder
