#pragma once

#include <string>

#include "adox/Variant.h"

namespace velunder {

// What an Access default (the provider's "Default" property: an Access expression such as
// "abc" with its quotes, 0, Yes, #1/1/2000# or Now()) becomes in a MySQL column definition.
struct MySqlDefault {
    enum class Kind {
        None,        // no default clause
        Null,        // default NULL
        Value,       // default 'text': `text` is the value, quoted when written
        Expression,  // default CURRENT_TIMESTAMP: `text` is written as it stands
        LeftOut,     // an Access expression with no MySQL equivalent: `text` is the expression
    };
    Kind kind = Kind::None;
    std::string text;
};

// `columnType` is the column's ADO type (0 when unknown).
MySqlDefault translateAccessDefault(const adox::Variant& value, int columnType);

}  // namespace velunder
