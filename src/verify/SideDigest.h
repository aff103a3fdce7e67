#pragma once

// What one side of a copy holds for one table: its row count and a digest per compared column.

#include <cstdint>
#include <vector>

#include "verify/ColumnDigest.h"

namespace velunder::verify {

struct SideDigest {
    std::uint64_t rows = 0;
    std::vector<ColumnDigest> columns;  // in the order the comparison planned them
};

}  // namespace velunder::verify
