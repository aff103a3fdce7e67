#pragma once

// Copying an Access database into a new file of either Jet version: every user table with its
// columns, column properties, indexes (not relationships) and rows.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "jet/database/Database.h"
#include "jet/write/TableSpec.h"

namespace velunder::jet {

// The definition a new table needs to match `def` (read from a file of format `source`).
TableSpec tableSpecOf(const TableDef& def, const Format& source);

struct CopyOptions {
    // The database password of the copy; unset: the source's own (none when it has none).
    std::optional<std::string> password;
    // Hears each table name before its rows are copied; may be empty.
    std::function<void(const std::string&)> progress;
};

// Writes `target` from `source`. The target may be a new name or a regular, writable file, which
// is replaced only once the copy is whole; it is never the source itself. On error `target` is as
// it was before, and the JetError names table, column and value when a value does not fit the
// target version.
void copyDatabase(const Database& source, const std::filesystem::path& target, JetVersion version,
                  const CopyOptions& options = {});

}  // namespace velunder::jet
