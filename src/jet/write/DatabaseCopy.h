#pragma once

// Copying an Access database into a new file of either Jet version: every user table with its
// columns, column properties, indexes (not relationships) and rows.

#include <filesystem>
#include <functional>
#include <string>

#include "jet/database/Database.h"
#include "jet/write/TableSpec.h"

namespace velunder::jet {

// The definition a new table needs to match `def` (read from a file of the given version).
TableSpec tableSpecOf(const TableDef& def, bool sourceJet4);

// Writes `target` from `source`. `progress` (may be empty) hears each table name before its
// rows are copied. On error nothing is left at `target`, and the JetError names table, column
// and value when a value does not fit the target version.
void copyDatabase(const Database& source, const std::filesystem::path& target, JetVersion version,
                  const std::function<void(const std::string&)>& progress = {});

}  // namespace velunder::jet
