/*
 * Turns the rows of MSysRelationships into one Relationship per name. A first pass over the rows
 * groups the column pairs, with out, pairs and counts kept parallel and byName giving the shared
 * position. A second pass sorts the pairs of each relationship and copies them out once they prove
 * complete.
 */
#include "jet/database/Relationships.h"

#include <algorithm>
#include <map>

#include "jet/database/Database.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

constexpr uint32_t kMaxRelationshipColumns = 32;

struct PairRow {
    uint32_t at = 0;
    std::string column;
    std::string referencedColumn;
};

template <typename T>
T valueOr(const Value& v, T fallback) {
    if (auto* p = std::get_if<T>(&v)) {
        return *p;
    }
    return fallback;
}

}  // namespace

std::vector<Relationship> readRelationships(const Database& db) {
    const TableDef def = db.tableDef("MSysRelationships");
    std::vector<size_t> at;
    for (const char* name : {"szRelationship", "grbit", "ccolumn", "icolumn", "szObject",
                             "szColumn", "szReferencedObject", "szReferencedColumn"}) {
        auto it = std::find_if(def.columns.begin(), def.columns.end(),
                               [&](const ColumnDef& c) { return c.name == name; });
        if (it == def.columns.end()) {
            throw JetError(std::string("MSysRelationships has no column ") + name);
        }
        at.push_back(static_cast<size_t>(it - def.columns.begin()));
    }

    std::vector<Relationship> out;
    std::vector<std::vector<PairRow>> pairs;
    std::vector<uint32_t> counts;
    std::map<std::string, size_t> byName;
    RowCursor rows = db.rows(def);
    std::vector<Value> row;
    while (rows.next(row)) {
        const std::string name = valueOr<std::string>(row[at[0]], "");
        const auto count = static_cast<uint32_t>(valueOr<int32_t>(row[at[2]], 0));
        // A missing index becomes -1, which as an unsigned number is larger than any permitted
        // count and so fails the test below.
        const auto index = static_cast<uint32_t>(valueOr<int32_t>(row[at[3]], -1));
        // A new name gets out.size() as its position, which is where its Relationship is pushed
        // next. Flags and table names come from this first row.
        auto [it, added] = byName.emplace(name, out.size());
        if (added) {
            Relationship r;
            r.name = name;
            r.flags = static_cast<uint32_t>(valueOr<int32_t>(row[at[1]], 0));
            r.table = valueOr<std::string>(row[at[4]], "");
            r.referencedTable = valueOr<std::string>(row[at[6]], "");
            out.push_back(std::move(r));
            pairs.emplace_back();
            counts.push_back(count);
        }
        const size_t k = it->second;
        // With a count of 2, indexes 0 and 1 pass and 2 is refused. Later rows have to repeat the
        // first row's count.
        if (count != counts[k] || count == 0 || count > kMaxRelationshipColumns || index >= count) {
            throw JetError("relationship '" + name + "': MSysRelationships says column " +
                           std::to_string(static_cast<int32_t>(index)) + " of " +
                           std::to_string(count) + ", which does not fit its other rows");
        }
        pairs[k].push_back(PairRow{index, valueOr<std::string>(row[at[5]], ""),
                                   valueOr<std::string>(row[at[7]], "")});
    }
    for (size_t k = 0; k < out.size(); ++k) {
        auto& p = pairs[k];
        std::sort(p.begin(), p.end(),
                  [](const PairRow& a, const PairRow& b) { return a.at < b.at; });
        // Sorted indexes have to run 0, 1, 2 without gap or repeat: 0, 2, 2 fails at i = 1. The
        // count is at least 1 here, so a wrong number of pairs is caught on the first round,
        // before p[i] is read.
        for (uint32_t i = 0; i < counts[k]; ++i) {
            if (p.size() != counts[k] || p[i].at != i) {
                throw JetError("relationship '" + out[k].name + "': MSysRelationships holds " +
                               std::to_string(p.size()) + " of its " + std::to_string(counts[k]) +
                               " column pairs");
            }
            out[k].columns.push_back(p[i].column);
            out[k].referencedColumns.push_back(p[i].referencedColumn);
        }
    }
    return out;
}

}  // namespace velunder::jet
