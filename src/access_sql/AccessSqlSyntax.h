#pragma once

// Access SQL statements (SELECT and UNION, with what may precede and follow them) parsed into a
// tree, for the translation into MySQL.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velunder::access_sql {

struct SelectStmt;

struct Expr {
    enum class Kind {
        Number,
        String,
        Date,  // #...#, `text` holds what is between the marks
        Bool,
        Null,
        Name,    // `parts`: one to three names joined by '.' or '!'
        Star,    // `parts`: the qualifier, empty for a bare *
        Unary,   // `text`: "-", "+", "NOT", "EXISTS" (then `select`)
        Binary,  // `text`: the operator upper-cased: "+", "&", "=", "AND", "MOD", ...
        Between,
        In,  // args[0] IN (args[1..]) or IN (select)
        IsNull,
        Like,  // `text`: "LIKE" or "ALIKE"
        Call,  // `text`: the function name as written
        Subquery,
        Paren,
    };
    Kind kind;
    std::string text;
    std::vector<std::string> parts;
    bool bang = false;     // a Name with '!' between parts
    bool negated = false;  // NOT BETWEEN, NOT IN, NOT LIKE, IS NOT NULL
    bool boolValue = false;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<SelectStmt> select;

    explicit Expr(Kind k) : kind(k) {}
};
using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem {
    ExprPtr expr;
    std::string alias;
};

struct FromItem {
    enum class Kind { Table, Join, Derived };
    Kind kind = Kind::Table;
    std::string name;  // Table
    std::string alias;
    bool otherDatabase = false;  // Table ... IN 'file'
    std::string joinType;        // Join: "INNER", "LEFT", "RIGHT"
    std::unique_ptr<FromItem> left, right;
    ExprPtr on;
    std::unique_ptr<SelectStmt> derived;
};
using FromPtr = std::unique_ptr<FromItem>;

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct SelectStmt {
    bool distinct = false;
    bool distinctRow = false;
    std::optional<std::string> top;
    bool topPercent = false;
    std::vector<SelectItem> items;
    bool into = false;
    std::vector<FromPtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    bool ownerAccess = false;
};

struct Statement {
    bool parameters = false;  // began with a PARAMETERS declaration
    bool transform = false;   // a crosstab
    bool pivot = false;
    std::vector<SelectStmt> parts;   // one, or the parts of a UNION
    std::vector<bool> unionAll;      // between part i and i+1
    std::vector<OrderItem> orderBy;  // of the whole union
};

// Throws QueryError naming the place where the text stops making sense.
Statement parseAccessSql(const std::string& sql);

}  // namespace velunder::access_sql
