#pragma once

// Pieces of table designs for tests that write Access files with the engine.

#include <cstdint>
#include <string>

#include "jet/write/TableDesign.h"

namespace velunder::test {

// A column of `type`; text columns `length` characters long and taking the empty string.
inline jet::ColumnDesign designColumn(const std::string& name, jet::ColumnType type,
                                      uint16_t length = 255) {
    jet::ColumnDesign c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.allowZeroLength = true;
    return c;
}

}  // namespace velunder::test
