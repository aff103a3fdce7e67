#pragma once

// What a copy of an Access file keeps besides its tables and relationships: saved queries and
// linked tables into every format; the database's and its summary's properties; and, where both
// files are of one format (Jet 3, Jet 4 or ACE), Access's own objects (forms, reports, macros,
// modules, data access pages, the VBA project) with the hidden tables that store them. Into
// another format Access itself must convert those, so they are left out and named.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/database/SavedQuery.h"
#include "jet/write/CarriedObjects.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::jet {

using CopyNotice = std::function<void(const std::string&)>;

// Whether Access's own objects can go from a file of format `source` into one of `target` as
// they are: both Jet 3, both Jet 4, or both of Access 2007 and later.
bool keepsAccessObjects(const Format& source, const Format& target);

// A hidden table of Access's (MSysAccessObjects, MSysModules, MSysNavPane..., ...): one the
// copy carries over with its rows where it keeps Access's objects. Not the engine's own
// catalogue tables, nor the tables of complex columns.
bool isAccessTable(const CatalogEntry& entry);

// Why Access's objects of `source` cannot go into `writer`'s file as they are: another format,
// or a hidden table of theirs this copy cannot write; nothing when they can.
std::optional<std::string> whyAccessObjectsStay(const Database& source, const Format& target);

// Adds to `writer`, after the tables: linked tables, the database properties and summary, and
// where the formats agree Access's containers and objects (copyApplication less the queries).
void carryAccessObjects(const Database& source, const CatalogCarrier& carrier,
                        DatabaseWriter& writer, const std::optional<std::string>& stay,
                        const CopyNotice& notice);

// Why a saved query is to be left out, or nothing to keep it.
using QueryFilter = std::function<std::optional<std::string>(const SavedQuery&)>;

// Adds the saved queries of `source` to `writer` (after every carried object), leaving out and
// naming those that read a table `writer` lacks. `keep`: their design windows come along. Those
// `filter` refuses are left out too (with the queries reading them) and listed in `filtered`, with
// the filter's reason, instead of being noticed.
void copySavedQueries(const Database& source, const CatalogCarrier& carrier, bool keep,
                      DatabaseWriter& writer, const CopyNotice& notice,
                      const QueryFilter& filter = {}, std::vector<std::string>* filtered = nullptr);

// Adds to `writer`, after the tables: linked tables, the database properties and summary, and
// where the formats agree Access's containers and objects; then the saved queries, leaving out
// (and naming, in one notice) those that read a table the copy does not have. Objects that stay
// behind are named in one notice by kind, with the hidden tables that stay with them.
// `stay` is whyAccessObjectsStay's answer.
void copyApplication(const Database& source, const CatalogCarrier& carrier, DatabaseWriter& writer,
                     const std::optional<std::string>& stay, const CopyNotice& notice);

}  // namespace velunder::jet
