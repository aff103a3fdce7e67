#pragma once

// Structural check of a database, as far as the read side can judge it: page types, each
// table's usage maps against the pages they claim, row offsets on data pages, every row's
// values, and the long-value chains with the pages they run through.

#include <cstdint>
#include <string>
#include <vector>

#include "jet/database/Database.h"

namespace velunder::jet {

struct CheckReport {
    std::vector<std::string> problems;  // empty when consistent
    // Things worth knowing that lose nothing: pages another engine gave back that a map still
    // lists.
    std::vector<std::string> notes;
    uint32_t pages = 0;
    uint32_t tables = 0;
    uint64_t rows = 0;
    uint64_t longValues = 0;
    bool consistent() const { return problems.empty(); }
};

CheckReport checkDatabase(const Database& db);

}  // namespace velunder::jet
