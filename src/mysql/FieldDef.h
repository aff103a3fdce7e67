#pragma once

#include <string>

namespace velunder::mysql {

// What the server says about one column of a result.
struct FieldDef {
    std::string name;
    // The declared size: characters for text columns (varchar(40) gives 40 whatever the
    // character set), the display width for numbers, bytes for binary columns.
    unsigned long declaredSize = 0;
    // The MySQL C API type code (enum_field_types) and column flags (NOT_NULL_FLAG, ...).
    int typeCode = 0;
    unsigned flags = 0;
    unsigned decimals = 0;
    // True for binary data (blob, varbinary, binary): the bytes are not text.
    bool binary = false;
};

}  // namespace velunder::mysql
