#pragma once

// The relationships of a database against its tables: MSysRelationships names tables and columns
// that exist; each relationship index of a table definition has its partner in the other table,
// pointing back with the same cascades; an enforced relationship between two tables of the file
// has its index on the foreign-key side, and every row there names a row of the other table.

#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/sort/IndexKeys.h"

namespace velunder::jet {

struct RelationshipCheckResult {
    std::vector<std::string> problems;  // each naming relationship or table; empty when all is well
    // Rows whose keys are not known (a few Access 97 texts), so not compared with the other table.
    std::vector<std::string> notes;
};

// With a budget, the keys compared beyond it go through sorted runs on disk.
RelationshipCheckResult checkRelationships(const Database& db, KeyMemoryBudget* budget = nullptr);

}  // namespace velunder::jet
