#pragma once

// A MySQL view as an Access saved select query that returns the same rows, or the reason why
// Access SQL cannot say the same thing. Nothing is translated approximately: a view with any
// construct outside the exact subset is left out, with the first reason found.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jet/api/Reading.h"

namespace velunder::access_sql {

// What a column holds, as far as the translation needs to know: texts compare by collation,
// decimals and floats print differently, and a yes/no column reads -1 in Access.
enum class ColumnKind { Text, Integer, Decimal, Float, DateTime, YesNo, Other };

// The kind of a column from its information_schema COLUMN_TYPE ("varchar(20)", "bit(1)", ...).
ColumnKind columnKindOfType(const std::string& columnType, bool nullable);

struct ViewColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Other;
    bool nullable = true;
};

// A table or view of the database as a view reads it.
struct ViewSource {
    std::string name;
    std::vector<ViewColumn> columns;
    std::vector<std::string> primaryKey;  // empty for a view
};
// Looks a source of the view's database up by name; nothing when there is none.
using ViewSourceLookup = std::function<std::optional<ViewSource>(const std::string&)>;

struct TranslatedView {
    std::string name;
    std::optional<jet::SavedQuery> query;  // the catalogue flags and MSysQueries rows
    std::string accessSql;                 // the statement the rows stand for
    std::string problem;                   // why it is left out; empty when it translates
    std::vector<std::string> reads;        // the tables and views it reads, each once
};

// `database` is the view's own database: names in it lose their prefix; a name of another
// database is a problem.
TranslatedView translateView(const std::string& name, const std::string& definition,
                             const std::string& database, const ViewSourceLookup& lookup);

}  // namespace velunder::access_sql
