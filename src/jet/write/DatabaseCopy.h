#pragma once

// Copying an Access database into a new file of either Jet version: every user table with its
// columns, column properties, indexes and rows, and the relationships between them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "jet/database/Database.h"
#include "jet/database/Relationships.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

// The definition a new table of format `target` needs to match `def` (read from a file of format
// `source`); raises JetError naming table and column for a column the target cannot take.
TableDesign tableDesignOf(const TableDef& def, const Format& source, const Format& target);

// Whether a new file of format `target` can be given Date/Time Extended columns.
bool takesExtendedDates(const Format& target);

// The request that makes `r` again in a new file, with its flags.
RelationshipDesign relationshipDesignOf(const Relationship& r);

struct CopyOptions {
    // The database password of the copy; unset: the source's own (none when it has none).
    std::optional<std::string> password;
    // Hears each table name before its rows are copied; may be empty.
    std::function<void(const std::string&)> progress;
    bool relationships = true;
    // Hears what the copy could not keep as it was: a relationship left out (its table is linked
    // or missing, or the new file cannot hold it), renamed, or no longer enforced because rows
    // break it. Relationships among system tables belong to Access and are not copied.
    std::function<void(const std::string&)> notice;
};

// Writes `target` from `source`. The target may be a new name or a regular, writable file, which
// is replaced only once the copy is whole; it is never the source itself. On error `target` is as
// it was before, and the JetError names table, column and value when a value does not fit the
// target version.
void copyDatabase(const Database& source, const std::filesystem::path& target, JetVersion version,
                  const CopyOptions& options = {});

// The remark on a relationship that did not come out as asked, or nothing.
std::optional<std::string> relationshipRemark(const RelationshipOutcome& outcome);

}  // namespace velunder::jet
