#pragma once

// Saved queries as the file stores them: each query's MSysObjects entry (name, id, flags) and its
// rows of MSysQueries, in the order the rows are stored. Rebuilding SQL from them is left to the
// layer above; this only reads.
// Layout: docs/format.md#saved-queries-msysqueries

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/database/Database.h"

namespace velunder::jet {

// What a row of MSysQueries describes: its Attribute column.
namespace query_row {
enum Attribute : int {
    kStart = 0,
    kType = 1,
    kParameter = 2,
    kFlags = 3,
    kRemoteDb = 4,
    kTable = 5,
    kColumn = 6,
    kJoin = 7,
    kWhere = 8,
    kGroupBy = 9,
    kHaving = 10,
    kOrderBy = 11,
    kEnd = 255,
};
}  // namespace query_row

// One row of MSysQueries. `attribute` says what the row describes (the query type, a parameter,
// a table, a column, a join, a clause); the other fields mean what that attribute gives them.
struct QueryRow {
    int attribute = 0;
    std::optional<std::string> expression;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<int> flag;
    std::optional<int32_t> extra;  // LvExtra where the file has it as a number (Jet 4 and later)
};

struct SavedQuery {
    std::string name;
    int32_t id = 0;
    uint32_t objectFlags = 0;  // MSysObjects.Flags: the query kind lives in bits 4-7
    std::vector<QueryRow> rows;
};

// Every saved query of the file, in catalogue order. Throws JetError when the file lists queries
// but their rows cannot be read.
std::vector<SavedQuery> readSavedQueries(const Database& db);

}  // namespace velunder::jet
