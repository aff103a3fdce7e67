#pragma once

// What Access column a server column becomes: the builder to call and what to hand it. The
// default follows the MySQL type table (enum, set and unlisted types refused, unsigned integers
// as the signed type of their width); with every type asked for, each MySQL type gets the Access
// type that holds all its values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunder {

struct ColumnPlanOptions {
    int engineType = 5;     // of the new file (adox kEngineAccess*)
    bool allTypes = false;  // convert every column type, not only those of the type table
};

struct ColumnPlan {
    enum class Builder { Counter, Integer, Text, Float, Decimal, Date, Ole, Binary, Memo };
    Builder builder = Builder::Text;
    int adoType = 0;   // Integer, Float and Decimal builders
    int32_t size = 0;  // Text: characters; Binary: bytes
    int32_t precision = 0, scale = 0;
    std::string defaultText;     // as handed to the builder
    std::string validationRule;  // Access's rule for the column; empty for none
};

// The server's description of one column ("SHOW FIELDS": Type, Extra, Default, Null) and the
// declared size of the row-less query's field (characters of char and varchar).
struct ServerColumnDesc {
    std::string typeText;
    std::string extra;
    std::string defaultText;
    bool nullable = true;
    int32_t declaredSize = 0;
};

// Raises the type table's error for types it refuses (Exception, with the texts the user knows).
ColumnPlan planColumn(const ServerColumnDesc& column, const ColumnPlanOptions& options);

// Whether a bit(n) column's values go to the file as numbers (else as their bytes).
bool bitHeldAsNumber(int bits, int engineType);

// The values of an enum or set type text ("enum('a','b')"), quotes undone.
std::vector<std::string> enumValues(std::string_view typeText);

// The Access name of an ADO type, for messages ("Long Integer").
std::string accessTypeName(int adoType);

}  // namespace velunder
