/*
 * Collects the saved queries of a database in two passes: the catalogue gives one entry per query,
 * then a single scan of MSysQueries hands each row to its query. A map from object id to position
 * in the result joins the two, so the catalogue pass must finish first. Optional cells that are
 * null or of another type become empty optionals, while a missing table or required column throws
 * once there are queries to fill.
 */
#include "jet/database/SavedQuery.h"

#include <map>
#include <type_traits>
#include <variant>

#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

std::optional<std::string> text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return std::nullopt;
}

// Any whole-number cell as an int: the columns are Byte, Integer and Long, and a file written by
// another tool may have widened one.
std::optional<int64_t> whole(const Value& v) {
    // Null, text and other kinds fall to the second branch and give no value, so callers test one
    // optional for both absent and unusable cells.
    return std::visit(
        [](const auto& x) -> std::optional<int64_t> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                          std::is_same_v<T, int32_t>) {
                return static_cast<int64_t>(x);
            } else {
                return std::nullopt;
            }
        },
        v);
}

int columnIndex(const TableDef& def, const char* name, bool required) {
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].name == name) {
            return static_cast<int>(i);
        }
    }
    if (required) {
        throw JetError(std::string("MSysQueries has no column ") + name +
                       ", so its saved queries cannot be read");
    }
    return -1;
}

}  // namespace

std::vector<SavedQuery> readSavedQueries(const Database& db) {
    std::vector<SavedQuery> out;
    std::map<int32_t, size_t> byId;
    for (const CatalogEntry& e : db.catalog()) {
        if (e.kind == ObjectKind::Query) {
            // A position, not a pointer, because out may reallocate as it grows. Should two
            // entries share an id, the later one gets the rows.
            byId[e.id] = out.size();
            out.push_back(SavedQuery{e.name, e.id, e.flags, {}});
        }
    }
    // Returning here lets a file without queries read as empty even when it has no MSysQueries
    // table.
    if (out.empty()) {
        return out;
    }
    const CatalogEntry* table = db.findTable("MSysQueries");
    if (!table) {
        throw JetError("the file lists saved queries but has no MSysQueries table");
    }
    TableDef def = db.tableDef(*table);
    const int objectId = columnIndex(def, "ObjectId", true);
    const int attribute = columnIndex(def, "Attribute", true);
    const int expression = columnIndex(def, "Expression", true);
    const int name1 = columnIndex(def, "Name1", true);
    const int name2 = columnIndex(def, "Name2", true);
    const int flag = columnIndex(def, "Flag", true);
    const int extra = columnIndex(def, "LvExtra", false);

    RowCursor cursor = db.rows(def);
    std::vector<Value> row;
    while (cursor.next(row)) {
        std::optional<int64_t> id = whole(row[objectId]);
        std::optional<int64_t> attr = whole(row[attribute]);
        if (!id || !attr) {
            throw JetError("MSysQueries has a row without an object id or attribute");
        }
        // The cast loses nothing, since whole accepts nothing wider than 32 bits.
        auto owner = byId.find(static_cast<int32_t>(*id));
        if (owner == byId.end()) {
            continue;  // rows of a query that was deleted but not yet compacted away
        }
        QueryRow r;
        r.attribute = static_cast<int>(*attr);
        r.expression = text(row[expression]);
        r.name1 = text(row[name1]);
        r.name2 = text(row[name2]);
        if (auto f = whole(row[flag])) {
            r.flag = static_cast<int>(*f);
        }
        // Without the column the index is -1 and must not reach row.
        if (extra >= 0) {
            if (auto x = whole(row[extra])) {
                r.extra = static_cast<int32_t>(*x);
            }
        }
        out[owner->second].rows.push_back(std::move(r));
    }
    return out;
}

}  // namespace velunder::jet
