#pragma once

// The SELECT of a MySQL view as the server keeps it (information_schema.VIEWS.VIEW_DEFINITION:
// names in backticks, tables with their database), parsed into a tree for the translation into
// an Access saved query. The parser knows the subset that has a chance of an Access form and
// raises QueryError, naming the place, on anything else.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velunder::access_sql {

struct MySelect;

struct MyExpr {
    enum class Kind {
        Number,
        String,
        Null,
        Bool,      // TRUE or FALSE: `text` "1" or "0"
        Temporal,  // DATE'...', TIMESTAMP'...', TIME'...': `text` the value, `name` the keyword
        Column,    // `parts`: one to three names (database, table, column)
        Star,      // count(*)
        Unary,     // `name`: "-", "+", "NOT", "~", "!"
        Binary,    // `name`: the operator lower-cased: "+", "=", "and", "div", "like", ...
        Between,
        In,        // args[0] IN (args[1..]) or IN (select)
        IsNull,    // also IS [NOT] TRUE/FALSE: `name` "null", "true" or "false"
        Call,      // `name`: the function lower-cased; `distinct` for count(distinct ...)
        Case,      // args: [operand when there is one,] when, then, when, then, ... [else]
        Cast,      // `name`: the target type as written, lower-cased; args[0] the value
        Interval,  // INTERVAL args[0] `name`
        Subquery,
        Exists,
        Paren,
    };
    Kind kind;
    std::string text;
    std::string name;
    std::vector<std::string> parts;
    std::vector<std::unique_ptr<MyExpr>> args;
    std::unique_ptr<MySelect> select;
    bool negated = false;
    bool distinct = false;
    bool hasOperand = false;  // CASE x WHEN ...
    bool hasElse = false;
    bool window = false;         // the call has an OVER clause
    bool groupConcat = false;    // GROUP_CONCAT with its own ORDER BY or SEPARATOR
    bool escape = false;         // LIKE ... ESCAPE: args[2]
    bool charsetPrefix = false;  // a string with a character set introducer

    explicit MyExpr(Kind k) : kind(k) {}
};
using MyExprPtr = std::unique_ptr<MyExpr>;

struct MyFrom {
    enum class Kind { Table, Join, Derived };
    Kind kind = Kind::Table;
    std::string database;  // Table: empty when not written
    std::string name;
    std::string alias;
    std::string joinType;  // Join: "inner", "left", "right", "cross" (a join without ON)
    std::unique_ptr<MyFrom> left, right;
    MyExprPtr on;
    std::unique_ptr<MySelect> derived;
};
using MyFromPtr = std::unique_ptr<MyFrom>;

struct MyOrder {
    MyExprPtr expr;
    bool descending = false;
};

struct MySelectItem {
    MyExprPtr expr;
    std::string alias;
};

struct MySelect {
    bool distinct = false;
    std::vector<MySelectItem> items;
    std::vector<MyFromPtr> from;
    MyExprPtr where;
    std::vector<MyExprPtr> groupBy;
    bool withRollup = false;
    MyExprPtr having;
    std::vector<MyOrder> orderBy;
    std::optional<std::string> limit;
    std::optional<std::string> offset;
};

// One SELECT, or a UNION of several with the ORDER BY and LIMIT of the whole.
struct MyStatement {
    std::vector<MySelect> parts;
    std::vector<bool> unionAll;  // between part i and i+1
    std::vector<MyOrder> orderBy;
    std::optional<std::string> limit;
    std::optional<std::string> offset;
};

// Throws QueryError naming the place where the text stops making sense.
MyStatement parseMySqlSelect(const std::string& sql);

}  // namespace velunder::access_sql
