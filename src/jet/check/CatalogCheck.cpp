/*
 * Tests references by id inside the catalogue and two system tables, and gives one line of text
 * for each fault found. checkCatalog() runs three passes that append to one shared list: the
 * parents of catalogue objects, then the query rows, then the object storage. The last two look
 * their table up in the catalogue, do nothing if it is absent, and otherwise read it row by row.
 * Each pass gathers the valid ids before judging a reference, so the order of objects and rows
 * does not matter.
 */
#include "jet/check/CatalogCheck.h"

#include <map>
#include <set>

#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

// The root every container hangs under; it has no row of its own.
constexpr int32_t kCatalogRoot = 0x0F000000;
constexpr int16_t kContainerType = 3;

int columnOf(const TableDef& def, const char* name) {
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].name == name) {
            return int(i);
        }
    }
    return -1;
}

// Null stands alike for a missing column (-1), a null cell and a value of another type. The
// pointer leads into `row`, so it must be used before the next row is read.
const int32_t* longOf(const std::vector<Value>& row, int column) {
    return column < 0 ? nullptr : std::get_if<int32_t>(&row[size_t(column)]);
}

void checkParents(const Database& db, std::vector<std::string>& problems) {
    std::map<int32_t, const CatalogEntry*> byId;
    for (const CatalogEntry& e : db.catalog()) {
        byId[e.id] = &e;
    }
    // Needs the finished map, since an object may come before its container.
    for (const CatalogEntry& e : db.catalog()) {
        if (e.parentId == kCatalogRoot) {
            continue;
        }
        auto parent = byId.find(e.parentId);
        if (parent == byId.end() || parent->second->type != kContainerType) {
            problems.push_back("catalogue: object '" + e.name + "' (id " + std::to_string(e.id) +
                               ") lies under " + std::to_string(e.parentId) +
                               ", which is no container of the catalogue");
        }
    }
}

void checkQueryRows(const Database& db, std::vector<std::string>& problems) {
    const CatalogEntry* table = db.findTable("MSysQueries");
    if (!table) {
        return;
    }
    std::set<int32_t> queries;
    for (const CatalogEntry& e : db.catalog()) {
        if (e.kind == ObjectKind::Query) {
            queries.insert(e.id);
        }
    }
    TableDef def = db.tableDef(*table);
    const int objectId = columnOf(def, "ObjectId");
    std::map<int32_t, size_t> strays;  // object id -> rows
    RowCursor rows = db.rows(def);
    std::vector<Value> row;
    while (rows.next(row)) {
        const int32_t* id = longOf(row, objectId);
        if (!id || queries.count(*id) == 0) {
            // Rows without a readable id are counted under 0: two of them give "2 rows of object
            // 0". If the ObjectId column is missing, every row lands there.
            ++strays[id ? *id : 0];
        }
    }
    for (const auto& [id, count] : strays) {
        problems.push_back("MSysQueries: " + std::to_string(count) + " row" +
                           (count == 1 ? "" : "s") + " of object " + std::to_string(id) +
                           ", which is no saved query of the catalogue");
    }
}

void checkStorage(const Database& db, std::vector<std::string>& problems) {
    const CatalogEntry* table = db.findTable("MSysAccessStorage");
    if (!table) {
        return;
    }
    TableDef def = db.tableDef(*table);
    const int id = columnOf(def, "Id");
    const int parent = columnOf(def, "ParentId");
    const int name = columnOf(def, "Name");
    if (id < 0 || parent < 0) {
        problems.push_back("MSysAccessStorage has no Id or ParentId column");
        return;
    }
    std::set<int32_t> ids;
    // The label is built while the row is at hand, because `row` is refilled before the parents
    // are judged.
    std::vector<std::pair<int32_t, std::string>> children;  // parent, what names the row
    RowCursor rows = db.rows(def);
    std::vector<Value> row;
    while (rows.next(row)) {
        const int32_t* self = longOf(row, id);
        const int32_t* up = longOf(row, parent);
        const auto* label = name < 0 ? nullptr : std::get_if<std::string>(&row[size_t(name)]);
        const std::string what = "entry '" + (label ? *label : std::string()) + "' (id " +
                                 (self ? std::to_string(*self) : std::string("none")) + ")";
        if (!self || !up) {
            problems.push_back("MSysAccessStorage: " + what + " has no id or parent");
            // The id is not recorded either, so entries hanging under this one are reported below
            // too.
            continue;
        }
        ids.insert(*self);
        children.emplace_back(*up, what);
    }
    for (const auto& [up, what] : children) {
        // An entry that names itself as parent passes, its own id being in the set.
        if (ids.count(up) == 0) {
            problems.push_back("MSysAccessStorage: " + what + " hangs under " + std::to_string(up) +
                               ", which the table does not have");
        }
    }
}

}  // namespace

std::vector<std::string> checkCatalog(const Database& db) {
    std::vector<std::string> problems;
    checkParents(db, problems);
    for (auto* part : {checkQueryRows, checkStorage}) {
        // A JetError ends only the pass it arises in: problems already added stay, and the next
        // pass still runs.
        try {
            part(db, problems);
        } catch (const JetError& e) {
            problems.push_back(e.what());
        }
    }
    return problems;
}

}  // namespace velunder::jet
