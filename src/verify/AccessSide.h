#pragma once

// The Access side of a verification: one table read through the engine, each compared column's
// values brought to their canonical form and digested.

#include <vector>

#include "jet/database/Database.h"
#include "verify/SideDigest.h"

namespace velunder::verify {

// `columns` are positions in the table definition's columns (the row's value order).
SideDigest digestAccessTable(const jet::Database& db, const jet::TableDef& table,
                             const std::vector<std::size_t>& columns);

}  // namespace velunder::verify
