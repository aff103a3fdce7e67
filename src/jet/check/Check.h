#pragma once

// Structural check of a database, as far as the read side can judge it: page types, each
// table's usage maps against the pages they claim, row offsets on data pages, every row's
// values, and the long-value chains with the pages they run through.

#include <cstdint>
#include <filesystem>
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

// Index and relationship keys are held within the memory VELUNDER_INDEX_MEMORY_MB sets (see
// keyMemorySetting); those beyond it go to scratch files in the system's temporary folder.
CheckReport checkDatabase(const Database& db);
// The same with at most `keyMemory` bytes of keys, scratch files made beside `scratch`.
CheckReport checkDatabase(const Database& db, size_t keyMemory,
                          const std::filesystem::path& scratch);

}  // namespace velunder::jet
