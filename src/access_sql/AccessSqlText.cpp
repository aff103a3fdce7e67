/*
 * Writes a saved query, given as a QueryModel of column, table, join and order rows, back as
 * Access SQL text. accessSql() picks the statement form by the kind of query and puts it together
 * from helpers that each render one clause. The FROM clause takes the most work, because the join
 * rows are a flat list that fromList() must fold into nested joins. Expressions and conditions are
 * copied as the model holds them, whereas table names and aliases go through accessName() for
 * their brackets. Rows that cannot form a statement end in a QueryError naming the query.
 */
#include "access_sql/AccessSqlText.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "access_sql/QueryError.h"
#include "common/AsciiCase.h"

namespace velunder::access_sql {

namespace {

constexpr const char* kNewline = "\r\n";

// Words that Access brackets when they name a column or an alias.
bool reservedWord(const std::string& name) {
    static const std::set<std::string> words = {
        "ALL",    "AND",      "AS",         "ASC",    "BETWEEN",   "BY",     "DATE",   "DAY",
        "DESC",   "DISTINCT", "FROM",       "GROUP",  "HAVING",    "IN",     "INNER",  "INTO",
        "IS",     "JOIN",     "LEFT",       "LIKE",   "MONTH",     "NAME",   "NOT",    "NULL",
        "ON",     "OR",       "ORDER",      "RIGHT",  "SELECT",    "SET",    "TABLE",  "TEXT",
        "TIME",   "TOP",      "UNION",      "UPDATE", "VALUE",     "VALUES", "WHERE",  "YEAR",
        "DELETE", "INSERT",   "PARAMETERS", "PIVOT",  "TRANSFORM", "LEVEL",  "SECOND", "MINUTE",
        "HOUR",   "PERCENT",  "CURRENCY",   "DOUBLE", "SINGLE",    "LONG",   "SHORT",  "BYTE"};
    return words.count(asciiUpperCase(name)) > 0;
}

// Tells whether a name can stand without brackets as far as its characters go; reserved words are
// a separate test in accessName(). An empty name and one with a leading digit, such as 2024Sales,
// do not qualify.
bool plainWord(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    // Bytes of multi-byte UTF-8 characters count as letters.
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || std::isalnum(u) || c == '_';
    });
}

// Looks only at the two ends. The length test keeps a lone bracket from counting as a pair.
bool bracketed(const std::string& s) {
    return s.size() >= 2 && s.front() == '[' && s.back() == ']';
}

std::string joinList(const std::vector<std::string>& items, const char* sep = ", ") {
    std::string out;
    for (const std::string& s : items) {
        if (!out.empty()) {
            out += sep;
        }
        out += s;
    }
    return out;
}

// Only the alias is bracketed when it needs to be; the expression goes in unchanged.
std::string withAlias(std::string expr, const std::string& alias) {
    if (!alias.empty()) {
        expr += " AS " + accessName(alias);
    }
    return expr;
}

// A parameter's name in its declaration: each part of a Forms!Form!Control reference bracketed,
// a plain word as it is.
std::string parameterName(const std::string& name) {
    if (bracketed(name) || plainWord(name)) {
        return name;
    }
    std::string out;
    size_t start = 0;
    while (true) {
        // Forms!Order Form!ID becomes [Forms]![Order Form]![ID]. Parts that already have brackets
        // are kept, so they are not doubled. Without a further ! the length passed to substr() is
        // npos, which takes the rest of the name as the last part.
        size_t bang = name.find('!', start);
        std::string part = name.substr(start, bang == std::string::npos ? bang : bang - start);
        out += bracketed(part) ? part : "[" + part + "]";
        if (bang == std::string::npos) {
            break;
        }
        out += "!";
        start = bang + 1;
    }
    return out;
}

// A FROM item: one table, or the join of two items.
struct Source {
    // Filled only for a leaf. An item is a join exactly when `left` is set, and then `right`,
    // `type` and at least one condition in `on` are set too.
    std::string text;                // a single table's text
    std::vector<std::string> names;  // table names and aliases it holds
    std::unique_ptr<Source> left, right;
    // Index into the join words in sql(): 1 inner, 2 left, 3 right. It stays 0 for a single table.
    int type = 0;
    std::vector<std::string> on;  // conditions, in the order Access shows them

    bool holds(const std::string& name) const {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return sameIgnoringAsciiCase(n, name); });
    }
    // Nested joins are put in parentheses and the outermost one is not, hence `top`. Several
    // conditions are wrapped one by one, giving (c2) AND (c1), while a single condition is written
    // bare.
    std::string sql(bool top) const {
        if (!left) {
            return text;
        }
        static const char* kinds[] = {"", " INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN "};
        std::string cond = on.size() > 1 ? "(" + joinList(on, ") AND (") + ")" : on.front();
        std::string s = left->sql(false) + kinds[type] + right->sql(false) + " ON " + cond;
        return top ? s : "(" + s + ")";
    }
};

// Stands in for a table that a join row names although no item holds it.
std::unique_ptr<Source> table(const std::string& name) {
    auto s = std::make_unique<Source>();
    s->text = accessName(name);
    s->names = {name};
    return s;
}

// Tables first in the order of their rows; each join row then joins the two items that hold its
// tables, the new join going to the end of the list. A join row between tables already joined
// adds its condition to that join, in front, as Access lists them.
std::string fromList(const QueryModel& q) {
    // The list shrinks as joins are built. With the tables A, B, C and the joins A-B and B-C, it
    // goes from A, B, C to C, (A B), and then to the single item ((A B) C). Items left unjoined
    // are separated by commas at the end.
    std::vector<std::unique_ptr<Source>> items;
    for (const QueryTable& t : q.tables) {
        auto s = std::make_unique<Source>();
        if (!t.database.empty()) {
            s->text = (bracketed(t.database) ? t.database : "[" + t.database + "]") + ".";
        }
        s->text += accessName(t.name);
        if (!t.alias.empty()) {
            s->text += " AS " + accessName(t.alias);
        }
        // An alias hides the table's own name, so join rows have to refer to the alias.
        s->names = {t.alias.empty() ? t.name : t.alias};
        items.push_back(std::move(s));
    }
    for (const QueryJoin& j : q.joins) {
        auto find = [&](const std::string& name) {
            return std::find_if(items.begin(), items.end(),
                                [&](const auto& s) { return s->holds(name); });
        };
        auto l = find(j.left);
        auto r = find(j.right);
        // Both names lie in the same item, so there is nothing left to join and the row only
        // contributes a condition. Its type must equal that of the item's outermost join, because
        // one ON clause cannot serve two kinds of join. The test against end() keeps two unknown
        // names from being mistaken for one item.
        if (l != items.end() && l == r) {
            if ((*l)->type != j.type) {
                throw QueryError("saved query '" + q.name + "': " + j.left + " and " + j.right +
                                 " are joined in two different ways");
            }
            (*l)->on.insert((*l)->on.begin(), j.on);
            continue;
        }
        // Moving the item out leaves a null in the list instead of erasing it, so the iterator of
        // the other side stays valid. The nulls are removed only after both sides have been taken.
        auto take = [&](auto it, const std::string& name) {
            if (it == items.end()) {
                return table(name);
            }
            std::unique_ptr<Source> s = std::move(*it);
            return s;
        };
        std::unique_ptr<Source> left = take(l, j.left);
        std::unique_ptr<Source> right = take(r, j.right);
        items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
        auto join = std::make_unique<Source>();
        // The join answers to all names of both sides, so later join rows find it through any of
        // its tables. The names must be copied before the sides are moved into the join.
        join->names = left->names;
        join->names.insert(join->names.end(), right->names.begin(), right->names.end());
        join->left = std::move(left);
        join->right = std::move(right);
        join->type = j.type;
        join->on = {j.on};
        items.push_back(std::move(join));
    }
    std::vector<std::string> parts;
    for (const auto& s : items) {
        parts.push_back(s->sql(true));
    }
    return joinList(parts);
}

// Gives the IN clause for another database, or nothing when neither value is present. A type
// without a path still gets a pair of quotes, since the bracketed type comes second. The leading
// blank lets callers append the result directly.
std::string remoteDb(const std::optional<std::string>& path,
                     const std::optional<std::string>& type) {
    if (!path && !type) {
        return {};
    }
    std::string s = " IN '" + path.value_or("") + "'";
    if (type) {
        s += " [" + *type + "]";
    }
    return s;
}

// Each word brings its trailing blank, as in DISTINCT TOP 10 PERCENT, so the column list can
// follow directly and an empty result leaves no gap.
std::string selectType(const QueryModel& q) {
    std::string s;
    if (q.distinct) {
        s += "DISTINCT ";
    } else if (q.distinctRow) {
        s += "DISTINCTROW ";
    }
    if (q.top) {
        s += "TOP " + q.topValue + (q.topPercent ? " PERCENT " : " ");
    }
    return s;
}

// The clauses of a select-like statement from its column list on: FROM, WHERE, GROUP BY, HAVING,
// ORDER BY. `columns` are the rows to list, `groups` the GROUP BY rows.
std::string selectBody(const QueryModel& q, const std::vector<const QueryColumn*>& columns,
                       const std::vector<const QueryColumn*>& groups, const std::string& into) {
    std::vector<std::string> list;
    for (const QueryColumn* c : columns) {
        list.push_back(withAlias(c->expression, c->alias));
    }
    // The star comes after the listed columns, not in place of them.
    if (q.selectStar) {
        list.push_back("*");
    }
    // `into` arrives with its own leading blank and is empty except for a make-table query; it
    // belongs between the columns and FROM.
    std::string s = joinList(list) + into;
    std::string from = fromList(q);
    // Without tables there is no FROM line, and the IN clause that depends on it is left out too.
    if (!from.empty()) {
        s += kNewline + std::string("FROM ") + from + remoteDb(q.remotePath, q.remoteType);
    }
    if (q.where) {
        s += kNewline + std::string("WHERE ") + *q.where;
    }
    if (!groups.empty()) {
        std::vector<std::string> g;
        for (const QueryColumn* c : groups) {
            g.push_back(c->expression);
        }
        s += kNewline + std::string("GROUP BY ") + joinList(g);
    }
    if (q.having) {
        s += kNewline + std::string("HAVING ") + *q.having;
    }
    if (!q.orderBy.empty()) {
        std::vector<std::string> o;
        for (const QueryOrder& x : q.orderBy) {
            o.push_back(x.expression + (x.descending ? " DESC" : ""));
        }
        s += kNewline + std::string("ORDER BY ") + joinList(o);
    }
    return s;
}

// Filters rows in their stored order. The result points into `rows`, so the model must outlive it
// and must not change meanwhile.
template <typename Keep>
std::vector<const QueryColumn*> pick(const std::vector<QueryColumn>& rows, Keep keep) {
    std::vector<const QueryColumn*> out;
    for (const QueryColumn& c : rows) {
        if (keep(c)) {
            out.push_back(&c);
        }
    }
    return out;
}

// Returns the declaration line with its semicolon and line end, ready to stand before the
// statement, or nothing when the query has no parameters.
std::string parameters(const QueryModel& q) {
    if (q.parameters.empty()) {
        return {};
    }
    std::vector<std::string> p;
    for (const QueryParameter& x : q.parameters) {
        std::string s = parameterName(x.name) + " " + x.type;
        if (x.type == "Text") {
            // Text is the one type written with a length. A size of zero or less counts as not
            // given and becomes 255.
            s += " ( " + std::to_string(x.size > 0 ? x.size : 255) + " )";
        }
        p.push_back(s);
    }
    return "PARAMETERS " + joinList(p) + ";" + kNewline;
}

// Union parts keep their own text; only their line ends become CR LF.
std::string unionPart(const std::string& text) {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A whole run of line-end characters becomes one line end, so blank lines inside a
            // part disappear.
            while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
                ++i;
            }
            s += kNewline;
        } else {
            s += text[i];
        }
    }
    // Blanks and line ends around the part are cut off, since the caller sets its own line end
    // before UNION. A part of nothing but blanks becomes empty, and the npos test keeps substr()
    // from being called with an invalid start.
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

// Orders stays as it is, while Order Details becomes [Order Details] and Date becomes [Date]. A
// name that already has its brackets is returned unchanged, so applying this twice does no harm.
std::string accessName(const std::string& name) {
    if (bracketed(name) || (plainWord(name) && !reservedWord(name))) {
        return name;
    }
    return "[" + name + "]";
}

// Each case of the switch builds the statement without its ending; the owner option, the parameter
// line and the semicolon are added once behind the switch. Throws QueryError for an unknown kind
// and for rows that do not fit together.
std::string accessSql(const QueryModel& q) {
    auto all = [](const QueryColumn&) { return true; };
    std::string s;
    switch (q.kind) {
        case QueryKind::PassThrough:
        case QueryKind::DataDefinition:
            // These kinds store their finished text, so it is returned directly and gets neither
            // parameters nor a closing semicolon from here.
            return q.statement;
        case QueryKind::Unknown:
            throw QueryError("saved query '" + q.name + "' is of a kind this program cannot read");
        case QueryKind::Union: {
            // A union is made of exactly the first two parts, and both must be present in the
            // model because they are read without a check.
            s = unionPart(q.unionParts[0]) + kNewline + "UNION " + (q.unionAll ? "ALL " : "") +
                unionPart(q.unionParts[1]);
            if (!q.orderBy.empty()) {
                std::vector<std::string> o;
                for (const QueryOrder& x : q.orderBy) {
                    o.push_back(x.expression + (x.descending ? " DESC" : ""));
                }
                s += kNewline + std::string("ORDER BY ") + joinList(o);
            }
            break;
        }
        case QueryKind::Select:
            s = "SELECT " + selectType(q) +
                selectBody(q, pick(q.columns, all), pick(q.groupBy, all), "");
            break;
        case QueryKind::MakeTable:
            s = "SELECT " + selectType(q) +
                selectBody(q, pick(q.columns, all), pick(q.groupBy, all),
                           " INTO " + accessName(q.target) + remoteDb(q.targetPath, q.targetType));
            break;
        case QueryKind::Delete:
            s = "DELETE " + selectType(q) +
                selectBody(q, pick(q.columns, all), pick(q.groupBy, all), "");
            break;
        case QueryKind::Crosstab: {
            // Column rows: flag 0 the value (TRANSFORM), 1 the column heading (PIVOT), 2 a row
            // heading; GROUP BY rows of the pivot are not listed.
            auto rowHeading = [](const QueryColumn& c) { return (c.flag & 2) != 0; };
            // The two low bits are tested together, so a row heading with flag 2 is not taken for
            // the value; only a row with both bits clear is.
            auto value = pick(q.columns, [](const QueryColumn& c) { return (c.flag & 3) == 0; });
            auto pivot = pick(q.columns, [](const QueryColumn& c) { return (c.flag & 1) != 0; });
            // Both lists are read at index 0 below, and the statement has room for just one
            // TRANSFORM value and one PIVOT heading.
            if (value.size() != 1 || pivot.size() != 1) {
                throw QueryError(
                    "saved query '" + q.name +
                    "' is a crosstab without exactly one value and one column heading");
            }
            s = "TRANSFORM " + withAlias(value[0]->expression, value[0]->alias) + kNewline +
                "SELECT " + selectType(q) +
                selectBody(q, pick(q.columns, rowHeading), pick(q.groupBy, rowHeading), "") +
                kNewline + "PIVOT " + pivot[0]->expression;
            break;
        }
        case QueryKind::Append: {
            // The flag separates literal values from selected columns. One flagged row is enough
            // to choose the VALUES form, and in that case the selected columns are not written.
            auto values = pick(
                q.columns, [](const QueryColumn& c) { return (c.flag & kAppendValueFlag) != 0; });
            auto selected =
                pick(q.columns, [](const QueryColumn& c) { return !(c.flag & kAppendValueFlag); });
            std::vector<std::string> targets;
            // Columns without a target add nothing to the list, and if no column has one the
            // parenthesised list is left out altogether.
            for (const QueryColumn& c : q.columns) {
                if (!c.target.empty()) {
                    targets.push_back(accessName(c.target));
                }
            }
            s = "INSERT INTO " + accessName(q.target);
            if (!targets.empty()) {
                s += " ( " + joinList(targets) + " )";
            }
            s += remoteDb(q.targetPath, q.targetType) + kNewline;
            if (!values.empty()) {
                std::vector<std::string> v;
                for (const QueryColumn* c : values) {
                    v.push_back(c->expression);
                }
                s += "VALUES (" + joinList(v) + ")";
            } else {
                s += "SELECT " + selectType(q) + selectBody(q, selected, pick(q.groupBy, all), "");
            }
            break;
        }
        case QueryKind::Update: {
            std::vector<std::string> sets;
            for (const QueryColumn& c : q.columns) {
                // The target is written as the model holds it, without accessName(), so any
                // brackets it needs must already be there.
                sets.push_back(c.target + " = " + c.expression);
            }
            s = "UPDATE " + fromList(q) + remoteDb(q.remotePath, q.remoteType) + kNewline + "SET " +
                joinList(sets);
            if (q.where) {
                s += kNewline + std::string("WHERE ") + *q.where;
            }
            break;
        }
    }
    // The option must be the last clause, behind ORDER BY or PIVOT, which is why it waits until
    // the switch is done.
    if (q.ownerAccess) {
        s += kNewline + std::string("WITH OWNERACCESS OPTION");
    }
    return parameters(q) + s + ";";
}

}  // namespace velunder::access_sql
