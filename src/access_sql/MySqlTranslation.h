#pragma once

// Access SQL (a SELECT or UNION) into the MySQL SELECT of a view that returns the same rows, or
// the list of what has no exact MySQL form. Nothing is translated approximately: a query with any
// problem is not to be created.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "access_sql/AccessSqlSyntax.h"

namespace velunder::access_sql {

// What a column holds, as far as the text MySQL makes of it differs from Access's.
enum class ValueKind { Unknown, Text, Integer, Float, Money, DateTime, YesNo };

// A table or view that a query reads: its name as MySQL has it, and its columns in order with
// what each holds (`kinds` may be empty when that is not known).
struct SourceColumns {
    std::string name;
    std::vector<std::string> columns;
    std::vector<ValueKind> kinds;
};
// Looks a source up by the name a query uses (Access names ignore case); nothing when unknown.
using SourceLookup = std::function<std::optional<SourceColumns>(const std::string&)>;

struct ViewTranslation {
    std::string select;                 // the MySQL statement; meaningful when problems is empty
    std::vector<std::string> columns;   // the names of the rows' columns, in order
    std::vector<ValueKind> kinds;       // what each column holds, where known
    std::vector<std::string> problems;  // what could not be translated exactly
};

ViewTranslation translateToMySql(const Statement& statement, const SourceLookup& lookup);

// The tables and queries a statement reads, subqueries included, as written, each once.
std::vector<std::string> sourcesOf(const Statement& statement);

}  // namespace velunder::access_sql
