#pragma once

// The relationships of a database against its tables: MSysRelationships names tables and columns
// that exist; each relationship index of a table definition has its partner in the other table,
// pointing back with the same cascades; an enforced relationship between two tables of the file
// has its index on the foreign-key side, and every row there names a row of the other table.

#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/index/IndexKeys.h"

namespace velunder::jet {

// The problems found, each naming relationship or table; empty when all is well. With a budget,
// the keys compared beyond it go through sorted runs on disk.
std::vector<std::string> checkRelationships(const Database& db, KeyMemoryBudget* budget = nullptr);

}  // namespace velunder::jet
