#pragma once

// A saved query as Access designs it: its kind, parameters and the parts of its statement, read
// from its MSysQueries rows. AccessSqlText turns it into the SQL Access shows; MySqlView
// translates that SQL.

#include <optional>
#include <string>
#include <vector>

#include "jet/api/Reading.h"

namespace velunder::access_sql {

enum class QueryKind {
    Select,
    Union,
    Crosstab,
    Append,
    Update,
    Delete,
    MakeTable,
    PassThrough,
    DataDefinition,
    Unknown
};

// "select", "union", "crosstab", "append", "update", "delete", "make-table", "pass-through",
// "data-definition" or "unknown".
const char* queryKindName(QueryKind kind);

struct QueryParameter {
    std::string name;  // as declared, e.g. "Beginning Date" or "Forms!Orders!OrderID"
    std::string type;  // the Access SQL type name: Text, DateTime, Long, ...
    int size = 0;      // Text only, when the file gives one
};

// The flag of an append query's column row that is one of its VALUES.
inline constexpr int kAppendValueFlag = 0x8000;

struct QueryColumn {
    std::string expression;
    std::string alias;   // empty when none
    std::string target;  // append: the target column; update: the column set
    int flag = 0;
};

struct QueryTable {
    std::string name;
    std::string alias;
    std::string database;  // a table of another database, or the text of a union part
};

enum class JoinType { Inner = 1, Left = 2, Right = 3 };

struct QueryJoin {
    std::string left;  // table name or alias, as the join row names it
    std::string right;
    std::string on;
    int type = 1;
};

struct QueryOrder {
    std::string expression;
    bool descending = false;
};

struct QueryModel {
    std::string name;
    QueryKind kind = QueryKind::Unknown;
    std::vector<QueryParameter> parameters;

    bool selectStar = false;  // "*" after the listed columns
    bool distinct = false;
    bool distinctRow = false;
    bool ownerAccess = false;
    bool top = false;
    bool topPercent = false;
    std::string topValue;

    std::vector<QueryColumn> columns;
    std::vector<QueryTable> tables;
    std::vector<QueryJoin> joins;
    std::optional<std::string> remotePath;  // FROM ... IN 'path' [type]
    std::optional<std::string> remoteType;
    std::optional<std::string> where;
    std::vector<QueryColumn> groupBy;  // expression and flag (crosstab: row heading or pivot)
    std::optional<std::string> having;
    std::vector<QueryOrder> orderBy;

    // Make-table and append: the target table and its database; pass-through: the connect
    // string in `target`; pass-through and data-definition: the statement in `statement`.
    std::string target;
    std::optional<std::string> targetPath;
    std::optional<std::string> targetType;
    std::string statement;

    // Union: the text of each part, in order, and whether duplicates are kept.
    std::vector<std::string> unionParts;
    bool unionAll = false;
};

// Throws access_sql::QueryError when the rows cannot describe a query (a union without its
// parts, a parameter of an unknown type, ...).
QueryModel readQueryModel(const jet::SavedQuery& query);

}  // namespace velunder::access_sql
