// The translation walks the parsed view with the tables of each FROM in scope, resolves every
// column to the table Access will name, and writes Access SQL. The first construct without an
// exact Access form ends it with that reason.

#include "access_sql/ViewTranslation.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

#include "access_sql/AccessSqlText.h"
#include "access_sql/MySqlSelectSyntax.h"
#include "access_sql/QueryError.h"
#include "access_sql/QueryModel.h"
#include "access_sql/QueryRows.h"

namespace velunder::access_sql {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-ASCII letters can be where char is signed. In the C locale only A to Z change, so
// names that differ in the case of an accented letter stay different.
std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool sameName(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

// The first construct without an exact Access form.
struct Refused {
    // Goes up from any depth of the translation to translateView, which stores it as the view's
    // problem.
    std::string why;
};

// [[noreturn]] lets functions such as column and binary end in a refusal without returning a
// value.
[[noreturn]] void refuse(const std::string& why) {
    throw Refused{why};
}

// Names Access cannot hold: longer than 64 characters, with . ! ` [ ], a leading blank or a
// control character.
void checkAccessName(const std::string& name, const std::string& what) {
    // The empty test must stand before front(), which is undefined on an empty string. The control
    // character test compares an unsigned value, so that bytes above 0x7F, as in UTF-8 letters,
    // are not taken for negative numbers and refused.
    bool bad = name.empty() || name.size() > 64 || name.front() == ' ';
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        bad = bad || c == '.' || c == '!' || c == '`' || c == '[' || c == ']' || u < 0x20;
    }
    if (bad) {
        refuse("the " + what + " name " + name + " is not a name Access allows");
    }
}

std::string bracket(const std::string& name) {
    return "[" + name + "]";
}

// A quote inside the text is doubled, which is how Access tells it from the closing one: the text
// 5" comes out as "5""".
std::string accessString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Digits only, with no sign, point or exponent. The text may still be too long for std::stoul,
// whose std::out_of_range then goes up to translateView.
bool isUnsignedInteger(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// One translated expression.
struct Val {
    // The SQL travels with what the enclosing form must know about it: kind decides which
    // operators accept it, nullable whether concat has to test it for Null, and looseTables
    // whether a grouped select may show it. The defaults, kind Other and nullable, are the
    // cautious ones and hold until a branch knows better.
    std::string sql;
    ColumnKind kind = ColumnKind::Other;
    bool nullable = true;
    bool boolean = false;    // a truth value: MySQL's 1/0, Access's -1/0
    bool aggregate = false;  // holds an aggregate
    // Set for a constant of the view's text. Together with the sql "Null" it is how the translator
    // recognises a NULL constant, which has no kind of its own.
    bool literal = false;
    bool columnRef = false;
    std::string table;                  // columnRef: the Access name of its table
    std::string column;                 // columnRef: the column's name
    std::set<std::string> looseTables;  // tables of columns read outside an aggregate
};

struct Source {
    std::string access;  // the name Access SQL uses: the alias, else the table's name
    ViewSource source;
};

// One entry for each SELECT being translated, the innermost last in scopes_. The aliases pointer
// is set only while that SELECT's ORDER BY is read, so that a name there finds a listed column
// before a table's column.
struct Scope {
    std::vector<Source> sources;
    const std::vector<std::pair<std::string, Val>>* aliases = nullptr;  // for ORDER BY
};

// A join condition's column equalities, for telling which tables one group holds one row of.
struct Equality {
    std::string leftTable, leftColumn, rightTable, rightColumn;
    std::set<std::string> preservedOnly;  // tables the join keeps whether or not they match
};

std::string kindText(ColumnKind k) {
    switch (k) {
        case ColumnKind::Decimal:
            return "a decimal";
        case ColumnKind::Float:
            return "a floating-point";
        case ColumnKind::DateTime:
            return "a date/time";
        case ColumnKind::YesNo:
            return "a yes/no";
        default:
            return "a non-text";
    }
}

// One object translates one view. Inside select, FROM fills the scope first, and the conditions,
// items and grouping are then resolved against it. A Refused on the way leaves scopes_ and the
// other private fields as they were at that moment, so after one only reads may still be used.
class Translator {
  public:
    // The lookup is kept by reference and must outlive the translator.
    Translator(std::string database, const ViewSourceLookup& lookup)
        : database_(std::move(database)), lookup_(lookup) {}

    // A single SELECT becomes a select model directly. A union's parts are translated one by one
    // and turned into text, because the file stores a union as text. With several parts, unionAll
    // must hold at least one entry, since its front is read.
    QueryModel statement(const std::string& name, const MyStatement& st) {
        if (st.parts.size() == 1) {
            QueryModel m = select(st.parts[0]);
            m.name = name;
            return m;
        }
        QueryModel m;
        m.name = name;
        m.kind = QueryKind::Union;
        for (bool all : st.unionAll) {
            // The model has one unionAll flag for the whole union, so the parts must agree.
            if (all != st.unionAll.front()) {
                refuse("a UNION that mixes UNION and UNION ALL");
            }
        }
        m.unionAll = st.unionAll.front();
        if (st.limit) {
            refuse("a LIMIT on a UNION");
        }
        std::vector<std::string> texts;
        std::vector<std::string> names;
        for (const MySelect& part : st.parts) {
            if (part.limit || !part.orderBy.empty()) {
                refuse("a UNION part with its own ORDER BY or LIMIT");
            }
            QueryModel p = select(part);
            // The first part names the union's columns, and later parts must match it in number.
            // The names are copied because the next call of select overwrites outputNames_.
            if (names.empty()) {
                names = outputNames_;
            } else if (names.size() != outputNames_.size()) {
                refuse("UNION parts with different numbers of columns");
            }
            std::string text = accessSql(p);
            texts.push_back(text.substr(0, text.size() - 1));  // without its ";"
        }
        // The file has room for two parts, so from the third on they are joined to the second: A,
        // B, C are stored as A and B UNION C. This does not change the result, since mixed unions
        // were refused above.
        std::string second = texts[1];
        for (size_t i = 2; i < texts.size(); ++i) {
            second += std::string("\r\nUNION ") + (m.unionAll ? "ALL " : "") + texts[i];
        }
        m.unionParts = {texts[0], second};
        for (const MyOrder& o : st.orderBy) {
            const MyExpr& e = *o.expr;
            std::string column;
            // Positions count from 1: with columns Id and Name, ORDER BY 2 gives [Name]. The range
            // test comes before the index, so 0 or a position past the last column reaches the
            // refusal.
            if (e.kind == MyExpr::Kind::Column && e.parts.size() == 1) {
                column = e.parts[0];
            } else if (e.kind == MyExpr::Kind::Number && isUnsignedInteger(e.text) &&
                       std::stoul(e.text) >= 1 && std::stoul(e.text) <= names.size()) {
                column = names[std::stoul(e.text) - 1];
            } else {
                refuse("a UNION ordered by an expression");
            }
            m.orderBy.push_back({bracket(column), o.descending});
        }
        return m;
    }

    // The tables met in FROM so far, those of subqueries included, without repeats. After a
    // refusal it holds only the tables reached before the stop.
    std::vector<std::string> reads;

  private:
    // ---- SELECT ----

    QueryModel select(const MySelect& s) {
        // Tried before a scope is opened, since a match translates a rewritten select from its
        // start. That select comes back through here and cannot match again, because cloneFrom
        // admits no derived table.
        if (auto top = topWithTies(s)) {
            return *top;
        }
        // The order of the steps matters. FROM fills the scope and the equalities; the items come
        // before the grouping, since an aggregate among them makes the query grouped even without
        // GROUP BY; ORDER BY comes after the items because it may name one of them.
        QueryModel m;
        m.kind = QueryKind::Select;
        m.distinct = s.distinct;
        // Pushed on top of the enclosing SELECT's scope, which stays visible below it. That is how
        // a correlated subquery finds outer columns.
        scopes_.emplace_back();
        std::vector<Equality> equalities;
        // Entries separated by commas share the scope but get no join row between them. A join
        // inside one entry adds its own.
        for (const MyFromPtr& f : s.from) {
            std::vector<std::string> names;
            from(*f, m, names, equalities, {});
        }
        if (s.where) {
            m.where = condition(*s.where).sql;
        }

        std::vector<std::pair<std::string, Val>> items;
        for (const MySelectItem& item : s.items) {
            Val v = value(*item.expr);
            std::string alias = item.alias;
            // A depth of 1 means the outermost select or a part of a union. Only a subquery's
            // column may go unnamed.
            if (alias.empty() && scopes_.size() == 1) {
                refuse("a column without a name");
            }
            items.emplace_back(alias, v);
        }
        std::set<std::string> seen;
        outputNames_.clear();
        outputKinds_.clear();
        for (auto& [alias, v] : items) {
            if (alias.empty()) {  // a subquery's column, whose name nothing reads
                outputNames_.push_back(alias);
                outputKinds_.push_back(v.kind);
                m.columns.push_back({v.sql, {}, {}, 0});
                continue;
            }
            // Compared in lower case, so Id and ID count as the same column.
            if (!seen.insert(lower(alias)).second) {
                refuse("two columns named " + alias);
            }
            outputNames_.push_back(alias);
            outputKinds_.push_back(v.kind);
            std::string shown = alias;
            // [Orders].[Id] named Id or Orders.Id needs no alias. Named OrderNo it keeps the
            // alias, which must then be a name Access allows; the form with the dot would fail
            // that check, so it has to be recognised here first.
            if (v.columnRef &&
                (sameName(alias, v.column) || sameName(alias, v.table + "." + v.column))) {
                shown.clear();  // Access names the column so itself
            } else {
                checkAccessName(alias, "column");
            }
            m.columns.push_back({v.sql, shown, {}, 0});
        }

        // An aggregate or a HAVING alone makes one group of all the rows, so the rule for
        // ungrouped columns applies without a GROUP BY too.
        const bool grouped = !s.groupBy.empty() || s.having ||
                             std::any_of(items.begin(), items.end(),
                                         [](const auto& i) { return i.second.aggregate; });
        if (s.withRollup) {
            refuse("GROUP BY ... WITH ROLLUP");
        }
        std::vector<Val> groups;
        for (const MyExprPtr& g : s.groupBy) {
            Val v = value(*g);
            if (v.aggregate) {
                refuse("a GROUP BY on an aggregate");
            }
            groups.push_back(v);
            m.groupBy.push_back({v.sql, {}, {}, 0});
        }
        // Computed from the keys the view itself groups by, before mustBeGrouped adds to
        // m.groupBy. Only those keys can prove that a table has one row per group.
        const std::set<std::string> determined = determinedTables(groups, equalities);
        // Access wants every column it shows of a group to be grouped by. MySQL also takes a
        // column that one row of each group decides; grouping by it as well keeps the groups.
        auto mustBeGrouped = [&](const Val& v, const char* where) {
            // Aggregates and constants pass, as their looseTables is empty. An expression already
            // grouped by is recognised by its exact SQL text. Otherwise each table it reads must
            // be determined, and the expression joins the GROUP BY. Grouped by the primary key
            // Customers.Id, a listed Customers.Name is added; grouped by Customers.City, the same
            // column is refused.
            if (!grouped || v.looseTables.empty()) {
                return;
            }
            for (const QueryColumn& g : m.groupBy) {
                if (g.expression == v.sql) {
                    return;
                }
            }
            for (const std::string& t : v.looseTables) {
                if (!determined.count(lower(t))) {
                    refuse(std::string("a column ") + where +
                           " that is neither grouped nor aggregated (MySQL takes any row's value)");
                }
            }
            m.groupBy.push_back({v.sql, {}, {}, 0});
        };
        for (const auto& item : items) {
            mustBeGrouped(item.second, "listed");
        }
        if (s.having) {
            Val h = condition(*s.having);
            mustBeGrouped(h, "in HAVING");
            m.having = h.sql;
        }

        // Points at a local list, so items must not change while the ORDER BY is read, and the
        // pointer is cleared right after the loop.
        scopes_.back().aliases = &items;
        std::vector<Val> order;
        for (const MyOrder& o : s.orderBy) {
            Val v;
            const MyExpr& e = *o.expr;
            // ORDER BY 2 stands for the second item, index 1, and reuses its translated SQL.
            if (e.kind == MyExpr::Kind::Number && isUnsignedInteger(e.text) &&
                std::stoul(e.text) >= 1 && std::stoul(e.text) <= items.size()) {
                v = items[std::stoul(e.text) - 1].second;
            } else {
                v = value(e);
            }
            // Access sorts a DISTINCT query only by what it lists. The match is by exact SQL text,
            // so the key has to be written as the listed column was.
            if (m.distinct && std::none_of(items.begin(), items.end(),
                                           [&](const auto& i) { return i.second.sql == v.sql; })) {
                refuse("DISTINCT ordered by a column it does not list");
            }
            mustBeGrouped(v, "in ORDER BY");
            order.push_back(v);
            m.orderBy.push_back({v.sql, o.descending});
        }
        scopes_.back().aliases = nullptr;

        if (s.offset) {
            refuse("LIMIT with an offset, which Access's TOP has not");
        }
        if (s.limit) {
            if (*s.limit == "0" || s.limit->find_first_not_of('0') == std::string::npos) {
                refuse("LIMIT 0");
            }
            m.top = true;
            m.topValue = *s.limit;
            // Only an ORDER BY can produce ties; without one, TOP n and LIMIT n both take n rows
            // in no stated order. untie reads the current scope, so this must come before the
            // scope is popped.
            if (!m.orderBy.empty()) {
                untie(m, items, grouped);
            }
        }
        scopes_.pop_back();
        return m;
    }

    // Access's TOP n also returns the rows that tie with the n-th; MySQL's LIMIT n cuts among
    // them at random. The query orders further by what makes each row unique (the groups, the
    // listed columns of DISTINCT, or the primary key of every table), so that no two rows tie
    // and TOP n returns n of the rows LIMIT n may return. Without such a key it is left out.
    void untie(QueryModel& m, const std::vector<std::pair<std::string, Val>>& items, bool grouped) {
        // Over Orders with the primary key Id, ORDER BY Total LIMIT 5 becomes TOP 5 ordered by
        // [Orders].[Total], [Orders].[Id]. In a grouped select m.groupBy also holds the
        // expressions mustBeGrouped added. For an aggregate over the whole table it may be empty,
        // which is enough, as there is just one row.
        std::vector<std::string> keys;
        if (grouped) {
            for (const QueryColumn& g : m.groupBy) {
                keys.push_back(g.expression);
            }
        } else if (m.distinct) {
            for (const auto& i : items) {
                keys.push_back(i.second.sql);
            }
        } else {
            // The keys of all tables in scope are needed. In a join of Orders with its detail
            // lines one order appears several times, so the key of Orders alone would still leave
            // ties.
            for (const Source& src : scopes_.back().sources) {
                if (src.source.primaryKey.empty()) {
                    refuse("LIMIT with an ORDER BY that may tie, over " + src.access +
                           ", which has no primary key to break ties (Access's TOP keeps ties)");
                }
                for (const std::string& k : src.source.primaryKey) {
                    keys.push_back(bracket(src.access) + "." + bracket(k));
                }
            }
        }
        for (const std::string& k : keys) {
            // A key the query already sorts by is not added again and keeps its own direction.
            if (std::none_of(m.orderBy.begin(), m.orderBy.end(),
                             [&](const QueryOrder& o) { return o.expression == k; })) {
                m.orderBy.push_back({k, false});
            }
        }
    }

    // The form the export gives Access's TOP n with an ORDER BY: the rows ranked n or better.
    // It is TOP n again.
    std::optional<QueryModel> topWithTies(const MySelect& s) {
        // The shape looked for is a list of columns from one derived table top_rows, whose last
        // column top_rank is a windowed rank, filtered by top_rank <= n and with one ORDER BY
        // entry. Where something differs, no value is returned and select goes on with the
        // statement as it stands, which then refuses the subquery in FROM.
        if (s.from.size() != 1 || s.from[0]->kind != MyFrom::Kind::Derived || !s.where ||
            s.orderBy.size() != 1 || !sameName(s.from[0]->alias, "top_rows")) {
            return std::nullopt;
        }
        const MySelect& inner = *s.from[0]->derived;
        const MyExpr& w = *s.where;
        if (inner.items.empty() || !sameName(inner.items.back().alias, "top_rank") ||
            w.kind != MyExpr::Kind::Binary || w.name != "<=" ||
            w.args[0]->kind != MyExpr::Kind::Column ||
            !sameName(w.args[0]->parts.back(), "top_rank") ||
            w.args[1]->kind != MyExpr::Kind::Number || !isUnsignedInteger(w.args[1]->text)) {
            return std::nullopt;
        }
        const MyExpr& rank = *inner.items.back().expr;
        // LIMIT, ORDER BY and DISTINCT of the inner select are not carried into the copy below, so
        // a select that has one cannot match. The outer list must be exactly one shorter than the
        // inner, the rank being the column left out.
        if (rank.kind != MyExpr::Kind::Call || rank.name != "rank" || !rank.window ||
            rank.args.empty() || inner.limit || !inner.orderBy.empty() || inner.distinct ||
            s.items.size() + 1 != inner.items.size()) {
            return std::nullopt;
        }
        // The copy lists the inner columns and drops the outer list, so both must show the same
        // columns under the same names in the same order.
        for (size_t i = 0; i < s.items.size(); ++i) {
            const MyExpr& e = *s.items[i].expr;
            if (e.kind != MyExpr::Kind::Column || !sameName(e.parts.back(), inner.items[i].alias) ||
                !sameName(s.items[i].alias, inner.items[i].alias)) {
                return std::nullopt;
            }
        }
        MySelect copy;
        // The inner select without its rank, ordered as the rank was, TOP n.
        for (const MyFromPtr& f : inner.from) {
            copy.from.push_back(cloneFrom(*f));
        }
        for (size_t i = 0; i + 1 < inner.items.size(); ++i) {
            MySelectItem item;
            item.expr = clone(*inner.items[i].expr);
            item.alias = inner.items[i].alias;
            copy.items.push_back(std::move(item));
        }
        copy.where = inner.where ? clone(*inner.where) : nullptr;
        for (const MyExprPtr& g : inner.groupBy) {
            copy.groupBy.push_back(clone(*g));
        }
        copy.having = inner.having ? clone(*inner.having) : nullptr;
        // An argument of the windowed rank wraps one sort key: the expression is its own first
        // argument, and negated means descending.
        for (const MyExprPtr& o : rank.args) {
            MyOrder order;
            order.expr = clone(*o->args[0]);
            order.descending = o->negated;
            copy.orderBy.push_back(std::move(order));
        }
        // The copy has no limit, so select adds no keys to break ties, and here ties are wanted.
        // For the values 10, 9, 9, 8 ranked descending the ranks are 1, 2, 2, 4; rank <= 2 keeps
        // three rows, and so does TOP 2.
        QueryModel m = selectWithoutTop(copy);
        m.top = true;
        m.topValue = w.args[1]->text;
        return m;
    }

    QueryModel selectWithoutTop(const MySelect& s) { return select(s); }

    // A deep copy, needed because a node owns its arguments. A field added to MyExpr must be added
    // here as well, or copies lose it without notice. A node with a subquery is refused, as its
    // select is not copied.
    static MyExprPtr clone(const MyExpr& e) {
        auto c = std::make_unique<MyExpr>(e.kind);
        c->text = e.text;
        c->name = e.name;
        c->parts = e.parts;
        for (const MyExprPtr& a : e.args) {
            c->args.push_back(clone(*a));
        }
        if (e.select) {
            refuse("a subquery inside a ranked query");
        }
        c->negated = e.negated;
        c->distinct = e.distinct;
        c->hasOperand = e.hasOperand;
        c->hasElse = e.hasElse;
        c->window = e.window;
        c->groupConcat = e.groupConcat;
        c->escape = e.escape;
        c->charsetPrefix = e.charsetPrefix;
        return c;
    }

    // Copies a join tree through left and right with its ON conditions, and refuses a derived
    // table at any depth.
    static MyFromPtr cloneFrom(const MyFrom& f) {
        auto c = std::make_unique<MyFrom>();
        c->kind = f.kind;
        c->database = f.database;
        c->name = f.name;
        c->alias = f.alias;
        c->joinType = f.joinType;
        if (f.left) {
            c->left = cloneFrom(*f.left);
        }
        if (f.right) {
            c->right = cloneFrom(*f.right);
        }
        if (f.on) {
            c->on = clone(*f.on);
        }
        if (f.derived) {
            refuse("a subquery in FROM");
        }
        return c;
    }

    // Tables that hold one row per group: those whose whole primary key is grouped by, and
    // those joined on their whole primary key to such a table's columns (on the side of the
    // join that may be missing, or an inner join).
    std::set<std::string> determinedTables(const std::vector<Val>& groups,
                                           const std::vector<Equality>& equalities) const {
        // Repeats until nothing changes: a fully fixed primary key determines its table, which
        // fixes the table's other columns, and a join equality can carry these to the next table's
        // key. With GROUP BY Orders.Id and the join Orders.CustomerId = Customers.Id, the first
        // round determines Orders and fixes Customers.Id, and Customers is determined by the
        // second at the latest. The loop ends because both sets only grow and the columns are
        // finite.
        std::set<std::pair<std::string, std::string>> fixed;  // table, column (lower case)
        for (const Val& g : groups) {
            if (g.columnRef) {
                fixed.insert({lower(g.table), lower(g.column)});
            }
        }
        std::set<std::string> tables;
        bool changed = true;
        while (changed) {
            changed = false;
            for (const Source& src : scopes_.back().sources) {
                const std::string t = lower(src.access);
                // The test for an empty key is needed, because all_of over an empty list is true
                // and would determine the table without proof.
                if (tables.count(t) || src.source.primaryKey.empty()) {
                    continue;
                }
                bool all = std::all_of(src.source.primaryKey.begin(), src.source.primaryKey.end(),
                                       [&](const std::string& k) {
                                           return fixed.count({t, lower(k)}) > 0;
                                       });
                if (all) {
                    tables.insert(t);
                    for (const ViewColumn& c : src.source.columns) {
                        fixed.insert({t, lower(c.name)});
                    }
                    changed = true;
                }
            }
            for (const Equality& e : equalities) {
                // Side 0 carries a fixed column from left to right, side 1 from right to left. A
                // step onto the kept side of an outer join is blocked, since its unmatched rows
                // are there whatever the condition says: in A LEFT JOIN B, A can fix B, but B
                // cannot fix A.
                for (int side = 0; side < 2; ++side) {
                    std::string ft = lower(side ? e.rightTable : e.leftTable);
                    std::string fc = lower(side ? e.rightColumn : e.leftColumn);
                    std::string tt = lower(side ? e.leftTable : e.rightTable);
                    std::string tc = lower(side ? e.leftColumn : e.rightColumn);
                    if (fixed.count({ft, fc}) && !fixed.count({tt, tc}) &&
                        !e.preservedOnly.count(tt)) {
                        fixed.insert({tt, tc});
                        changed = true;
                    }
                }
            }
        }
        return tables;
    }

    // ---- FROM ----

    void from(const MyFrom& f, QueryModel& m, std::vector<std::string>& names,
              std::vector<Equality>& equalities, const std::set<std::string>& preserved) {
        // One walk fills the scope, the model's tables and joins, the table names below this node
        // and the equalities. Both sides of a join are read before its ON, so that the condition
        // finds their columns in scope.
        switch (f.kind) {
            case MyFrom::Kind::Derived:
                refuse("a subquery in FROM");
            case MyFrom::Kind::Table: {
                if (!f.database.empty() && f.database != database_) {
                    refuse("a table of another database (" + f.database + "." + f.name + ")");
                }
                std::optional<ViewSource> src = lookup_(f.name);
                if (!src) {
                    refuse("the unknown table " + f.name);
                }
                checkAccessName(f.name, "table");
                if (!f.alias.empty()) {
                    checkAccessName(f.alias, "table alias");
                }
                if (std::none_of(reads.begin(), reads.end(),
                                 [&](const std::string& r) { return r == src->name; })) {
                    reads.push_back(src->name);
                }
                const std::string access = f.alias.empty() ? src->name : f.alias;
                // Names in one FROM must differ, ignoring case. The same table may still be used
                // twice if its aliases differ.
                for (const Source& other : scopes_.back().sources) {
                    if (sameName(other.access, access)) {
                        refuse("the table name " + access + " used twice");
                    }
                }
                scopes_.back().sources.push_back({access, *src});
                m.tables.push_back({src->name, f.alias, {}});
                names.push_back(access);
                return;
            }
            case MyFrom::Kind::Join: {
                // A cross join writes no join row. Both tables are merely listed, and Access forms
                // their product.
                if (f.joinType == "cross") {
                    if (!preserved.empty()) {
                        refuse("a join without ON inside an outer join");
                    }
                    from(*f.left, m, names, equalities, preserved);
                    from(*f.right, m, names, equalities, preserved);
                    return;
                }
                std::vector<std::string> left, right;
                std::set<std::string> lp = preserved, rp = preserved;
                // The outer side of an outer join keeps its rows without a match.
                from(*f.left, m, left, equalities, lp);
                from(*f.right, m, right, equalities, rp);
                // Names the side whose rows the join keeps without a match, left for a left join
                // and right for a right join. It stays empty for an inner join, where a fixed
                // column may pass both ways.
                std::set<std::string> keptOnly;
                if (f.joinType == "left") {
                    for (const std::string& n : left) {
                        keptOnly.insert(lower(n));
                    }
                } else if (f.joinType == "right") {
                    for (const std::string& n : right) {
                        keptOnly.insert(lower(n));
                    }
                }
                // Cleared right before the ON is translated, so that pick sees only tables this
                // condition reads. Reading the two sides above may have left names from their own
                // conditions.
                referenced_.clear();
                Val on = condition(*f.on);
                collectEqualities(*f.on, keptOnly, equalities);
                // A join row names one table on each side, but a side that is itself a join holds
                // several. The first one the condition reads is taken: in (A JOIN B) JOIN C ON
                // B.Id = C.BId the left name is B, not A. If the condition reads none of them, the
                // side's first table stands in.
                auto pick = [&](const std::vector<std::string>& side) {
                    for (const std::string& r : referenced_) {
                        for (const std::string& n : side) {
                            if (sameName(n, r)) {
                                return n;
                            }
                        }
                    }
                    return side.front();
                };
                // The numbers are those of JoinType, which readQueryModel checks when the row is
                // read back.
                const int type = f.joinType == "left" ? 2 : f.joinType == "right" ? 3 : 1;
                m.joins.push_back({pick(left), pick(right), on.sql, type});
                names.insert(names.end(), left.begin(), left.end());
                names.insert(names.end(), right.begin(), right.end());
                return;
            }
        }
    }

    // Follows only AND and parentheses down to column = column. Under OR or NOT an equality need
    // not hold for a matched row, so it proves nothing about groups and is left out.
    void collectEqualities(const MyExpr& e, const std::set<std::string>& keptOnly,
                           std::vector<Equality>& out) {
        if (e.kind == MyExpr::Kind::Paren) {
            collectEqualities(*e.args[0], keptOnly, out);
        } else if (e.kind == MyExpr::Kind::Binary && e.name == "and") {
            collectEqualities(*e.args[0], keptOnly, out);
            collectEqualities(*e.args[1], keptOnly, out);
        } else if (e.kind == MyExpr::Kind::Binary && e.name == "=" &&
                   e.args[0]->kind == MyExpr::Kind::Column &&
                   e.args[1]->kind == MyExpr::Kind::Column) {
            Val l = value(*e.args[0]);
            Val r = value(*e.args[1]);
            if (l.columnRef && r.columnRef) {
                out.push_back({l.table, l.column, r.table, r.column, keptOnly});
            }
        }
    }

    // ---- names ----

    Val column(const MyExpr& e) {
        // The name is read from its end: column, then table, then database. The search goes from
        // the innermost scope outwards and the first match wins.
        std::string table, col = e.parts.back();
        if (e.parts.size() == 3) {
            if (e.parts[0] != database_) {
                refuse("a column of another database (" + e.parts[0] + ")");
            }
        }
        if (e.parts.size() >= 2) {
            table = e.parts[e.parts.size() - 2];
        }
        // Only a name without a table can mean a listed column, and only while ORDER BY is read.
        // The listed column's whole Val is returned, so an alias of an aggregate sorts by that
        // aggregate's SQL.
        if (e.parts.size() == 1 && scopes_.back().aliases) {
            for (const auto& [alias, v] : *scopes_.back().aliases) {
                if (sameName(alias, col)) {
                    return v;
                }
            }
        }
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            for (const Source& src : scope->sources) {
                if (!table.empty() && !sameName(src.access, table)) {
                    continue;
                }
                for (const ViewColumn& c : src.source.columns) {
                    if (!sameName(c.name, col)) {
                        continue;
                    }
                    Val v;
                    v.sql = bracket(src.access) + "." + bracket(c.name);
                    v.kind = c.kind;
                    v.nullable = c.nullable;
                    v.columnRef = true;
                    v.table = src.access;
                    v.column = c.name;
                    // A column of an enclosing select has one value for a whole run of the
                    // subquery, so it needs no grouping there and is not loose.
                    if (scope == scopes_.rbegin()) {
                        v.looseTables.insert(src.access);
                    }
                    // Read by the join code, to choose the tables a join row names.
                    referenced_.push_back(src.access);
                    return v;
                }
                // Once the named table is found, it must have the column. The search does not go
                // on to a table of the same name further out.
                if (!table.empty()) {
                    refuse("the unknown column " + table + "." + col);
                }
            }
        }
        refuse("the unknown column " + (table.empty() ? col : table + "." + col));
    }

    // ---- expressions ----

    // An expression where Access wants a value: a truth value becomes MySQL's 1 or 0.
    Val value(const MyExpr& e) {
        // Access holds true as -1, so the minus sign gives MySQL's 1: A = B becomes (-(A = B)).
        // The result is then a plain Integer, and a sum over a comparison counts the true rows as
        // MySQL does.
        Val v = expr(e);
        if (v.boolean) {
            v.sql = "(-(" + v.sql + "))";
            v.boolean = false;
            v.kind = ColumnKind::Integer;
        }
        return v;
    }

    // An expression where Access wants a truth value.
    Val condition(const MyExpr& e) {
        // A number passes unchanged, since Access like MySQL takes any value but 0 as true.
        Val v = expr(e);
        if (!v.boolean && v.kind == ColumnKind::Text) {
            refuse("a text used as a truth value");
        }
        if (!v.boolean && v.kind == ColumnKind::YesNo) {
            return v;
        }
        return v;
    }

    // Joins the flags of two operands onto v and keeps v's sql and kind. The result is no longer a
    // literal or a plain column, even if v was one.
    static Val merge(Val v, const Val& other) {
        v.aggregate = v.aggregate || other.aggregate;
        v.looseTables.insert(other.looseTables.begin(), other.looseTables.end());
        v.nullable = v.nullable || other.nullable;
        v.literal = false;
        v.columnRef = false;
        return v;
    }

    // The usual way to build a compound form: sql and kind are given, the flags follow from the
    // operands. It is nullable as soon as one operand is, so a form that treats Null otherwise,
    // such as Is Null or IIf, must set nullable afterwards.
    static Val derived(const std::string& sql, ColumnKind kind,
                       std::initializer_list<const Val*> from) {
        Val v;
        v.sql = sql;
        v.kind = kind;
        v.nullable = false;
        for (const Val* f : from) {
            v.aggregate = v.aggregate || f->aggregate;
            v.looseTables.insert(f->looseTables.begin(), f->looseTables.end());
            v.nullable = v.nullable || f->nullable;
        }
        return v;
    }

    // A yes/no column does not count as a number, because Access holds true as -1 and a sum or a
    // sign would come out differently from MySQL's.
    static bool numeric(ColumnKind k) {
        return k == ColumnKind::Integer || k == ColumnKind::Decimal || k == ColumnKind::Float;
    }

    // Refuses the pairs on which the two databases could answer differently and returns quietly
    // for the rest. The op text decides only the case of two text columns; otherwise it serves the
    // message.
    void comparable(const Val& l, const Val& r, const std::string& op) {
        if (l.kind == ColumnKind::Text || r.kind == ColumnKind::Text) {
            // Two text columns compared for (in)equality, as keys are joined: both sides ignore
            // case alike. Anything else on texts follows the column's collation.
            if ((op == "=" || op == "<>") && l.columnRef && r.columnRef &&
                l.kind == ColumnKind::Text && r.kind == ColumnKind::Text) {
                return;
            }
            refuse("a comparison of texts (" + op + "), which depends on MySQL's collation");
        }
        if (l.kind == ColumnKind::YesNo || r.kind == ColumnKind::YesNo) {
            refuse("a comparison with a yes/no column, which Access holds as -1 and 0");
        }
        // A date may stand against another date or the NULL constant, whose kind is Other. A date
        // against the number 20240305 is refused.
        if ((l.kind == ColumnKind::DateTime) != (r.kind == ColumnKind::DateTime) &&
            !(l.kind == ColumnKind::Other && l.literal) &&
            !(r.kind == ColumnKind::Other && r.literal)) {
            refuse("a date compared with something that is not a date");
        }
    }

    Val expr(const MyExpr& e) {
        switch (e.kind) {
            case MyExpr::Kind::Number: {
                Val v;
                v.sql = e.text;
                // 12 is an Integer, 1.5 a Decimal, and 1E3 or 0E0 a Float, as MySQL too takes a
                // number with an exponent for a double. The division in binary relies on this.
                v.kind = isUnsignedInteger(e.text)                           ? ColumnKind::Integer
                         : (e.text.find_first_of("eE") != std::string::npos) ? ColumnKind::Float
                                                                             : ColumnKind::Decimal;
                v.nullable = false;
                v.literal = true;
                return v;
            }
            case MyExpr::Kind::String: {
                Val v;
                v.sql = accessString(e.text);
                v.kind = ColumnKind::Text;
                v.nullable = false;
                v.literal = true;
                return v;
            }
            case MyExpr::Kind::Null: {
                Val v;
                // The kind stays Other and nullable stays true, both from the defaults of Val.
                v.sql = "Null";
                v.literal = true;
                return v;
            }
            case MyExpr::Kind::Bool: {
                Val v;
                // Not marked as a truth value, so value leaves its sign alone.
                v.sql = e.text;
                v.kind = ColumnKind::Integer;
                v.nullable = false;
                v.literal = true;
                return v;
            }
            case MyExpr::Kind::Temporal:
                return temporal(e);
            case MyExpr::Kind::Column:
                return column(e);
            case MyExpr::Kind::Star:
                refuse("a * outside COUNT(*)");
            case MyExpr::Kind::Unary: {
                if (e.name == "NOT") {
                    Val a = condition(*e.args[0]);
                    Val v = derived("(Not " + a.sql + ")", ColumnKind::Integer, {&a});
                    v.boolean = true;
                    return v;
                }
                if (e.name == "-" || e.name == "+") {
                    Val a = value(*e.args[0]);
                    if (!numeric(a.kind)) {
                        refuse("a sign before " + kindText(a.kind) + " value");
                    }
                    // A plus sign changes nothing and is dropped, while a minus is put in
                    // parentheses with its operand, so it cannot run into an operator before it.
                    return derived(e.name == "-" ? "(-" + a.sql + ")" : a.sql, a.kind, {&a});
                }
                refuse("the operator " + e.name);
            }
            case MyExpr::Kind::Binary:
                return binary(e);
            case MyExpr::Kind::Between: {
                Val a = value(*e.args[0]);
                Val lo = value(*e.args[1]);
                Val hi = value(*e.args[2]);
                comparable(a, lo, "BETWEEN");
                comparable(a, hi, "BETWEEN");
                // Not binds less tightly than Between in Access, so in front of the tested value
                // it negates the whole test.
                Val v = derived((e.negated ? "(Not " : "(") + a.sql + " Between " + lo.sql +
                                    " And " + hi.sql + ")",
                                ColumnKind::Integer, {&a, &lo, &hi});
                v.boolean = true;
                return v;
            }
            case MyExpr::Kind::In: {
                Val a = value(*e.args[0]);
                std::string list;
                // Collects the flags of the tested value and the list entries; its sql and kind
                // are replaced below. For a subquery the test on texts is made inside subquery,
                // which is why the tested value is passed along.
                Val v = a;
                if (e.select) {
                    Val sub = subquery(*e.select, &a);
                    list = sub.sql;
                } else {
                    for (size_t i = 1; i < e.args.size(); ++i) {
                        Val x = value(*e.args[i]);
                        comparable(a, x, "IN");
                        list += (i > 1 ? ", " : "") + x.sql;
                        v = merge(v, x);
                    }
                }
                v = derived(
                    (e.negated ? "(" + a.sql + " Not In (" : "(" + a.sql + " In (") + list + "))",
                    ColumnKind::Integer, {&v});
                v.boolean = true;
                return v;
            }
            case MyExpr::Kind::IsNull: {
                if (e.name != "null") {
                    refuse("IS " + std::string(e.negated ? "NOT " : "") + e.name);
                }
                Val a = value(*e.args[0]);
                Val v = derived("(" + a.sql + (e.negated ? " Is Not Null)" : " Is Null)"),
                                ColumnKind::Integer, {&a});
                // Is Null answers true or false even for a Null operand, so the nullable flag
                // taken over from the operand is cleared.
                v.nullable = false;
                v.boolean = true;
                return v;
            }
            case MyExpr::Kind::Call:
                return call(e);
            case MyExpr::Kind::Case:
                return caseExpr(e);
            case MyExpr::Kind::Cast:
                return cast(e);
            case MyExpr::Kind::Interval:
                refuse("INTERVAL arithmetic");
            case MyExpr::Kind::Subquery: {
                Val v = subquery(*e.select, nullptr);
                v.sql = "(" + v.sql + ")";
                return v;
            }
            case MyExpr::Kind::Exists: {
                // EXISTS goes through the same path as other subqueries and so must list exactly
                // one column, which needs no name here.
                Val sub = subquery(*e.select, nullptr);
                Val v;
                v.sql = "(Exists (" + sub.sql + "))";
                v.kind = ColumnKind::Integer;
                v.nullable = false;
                v.boolean = true;
                return v;
            }
            case MyExpr::Kind::Paren:
                // Every compound form this writes brings its own parentheses.
                return expr(*e.args[0]);
        }
        refuse("an expression of an unknown kind");
    }

    Val temporal(const MyExpr& e) {
        // Access reads the numbers between # signs with the month first, whatever the regional
        // settings: 2024-03-05 14:07:09 becomes #3/5/2024 14:07:09#.
        if (e.name == "time") {
            refuse("a TIME literal (MySQL's times may pass a day)");
        }
        const std::string& t = e.text;
        int y, mo, d, h = 0, mi = 0, s = 0, used = 0;
        // The return value of sscanf does not count %n, so 3 means that year, month and day were
        // read. %n stores how far the reading went, which splits off the time. The second %n must
        // reach the end of the text, so a trailing .5 is refused.
        if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) {
            refuse("the date literal '" + t + "'");
        }
        std::string rest = t.substr(static_cast<size_t>(used));
        if (!rest.empty()) {
            int used2 = 0;
            if (std::sscanf(rest.c_str(), " %2d:%2d:%2d%n", &h, &mi, &s, &used2) != 3 ||
                static_cast<size_t>(used2) != rest.size()) {
                refuse("the date literal '" + t + "' (fractions of a second)");
            }
        }
        // Access's dates begin with the year 100, hence the lower bound.
        if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) {
            refuse("the date literal '" + t + "'");
        }
        char buf[64];
        // A time of midnight is left out: 2024-03-05 00:00:00 becomes #3/5/2024#, which is the
        // same value.
        if (h || mi || s) {
            std::snprintf(buf, sizeof buf, "#%d/%d/%04d %d:%02d:%02d#", mo, d, y, h, mi, s);
        } else {
            std::snprintf(buf, sizeof buf, "#%d/%d/%04d#", mo, d, y);
        }
        Val v;
        v.sql = buf;
        v.kind = ColumnKind::DateTime;
        v.nullable = false;
        v.literal = true;
        return v;
    }

    Val subquery(const MySelect& s, const Val* compared) {
        if (s.limit || s.offset) {
            refuse("a LIMIT inside a subquery");
        }
        // The nested select overwrites both lists, so the enclosing select's are saved and put
        // back once the kind of the subquery's column has been read.
        std::vector<std::string> savedNames = outputNames_;
        std::vector<ColumnKind> savedKinds = outputKinds_;
        QueryModel m = select(s);
        const ColumnKind kind = outputKinds_.empty() ? ColumnKind::Other : outputKinds_[0];
        outputNames_ = savedNames;
        outputKinds_ = savedKinds;
        if (m.columns.size() != 1) {
            refuse("a subquery of more than one column");
        }
        std::string text = accessSql(m);
        // Drops the closing semicolon, which must not stand inside an expression.
        text = text.substr(0, text.size() - 1);
        for (char& c : text) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        std::string flat;
        for (char c : text) {
            if (!(c == ' ' && !flat.empty() && flat.back() == ' ')) {
                flat += c;
            }
        }
        Val v;
        v.sql = flat;
        v.kind = kind;
        // A subquery that finds no row gives Null, whatever its column allows.
        v.nullable = true;
        if (compared && (compared->kind == ColumnKind::Text || v.kind == ColumnKind::Text)) {
            refuse("a comparison of texts (IN), which depends on MySQL's collation");
        }
        return v;
    }

    Val binary(const MyExpr& e) {
        // The operator decides how the operands are read. And, Or and Xor take them as conditions
        // and keep Access's -1 and 0; the others take them as values, so (a > b) + 1 adds MySQL's
        // 1 or 0.
        const std::string& op = e.name;
        if (op == "and" || op == "or" || op == "xor") {
            Val l = condition(*e.args[0]);
            Val r = condition(*e.args[1]);
            const char* word = op == "and" ? " And " : op == "or" ? " Or " : " Xor ";
            Val v = derived("(" + l.sql + word + r.sql + ")", ColumnKind::Integer, {&l, &r});
            v.boolean = true;
            return v;
        }
        if (op == "like") {
            refuse("LIKE, which matches by MySQL's collation");
        }
        if (op == "<=>") {
            refuse("the operator <=>");
        }
        Val l = value(*e.args[0]);
        Val r = value(*e.args[1]);
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            comparable(l, r, op);
            Val v =
                derived("(" + l.sql + " " + op + " " + r.sql + ")", ColumnKind::Integer, {&l, &r});
            v.boolean = true;
            return v;
        }
        // The NULL constant passes although its kind is Other, since arithmetic with it gives Null
        // in both databases.
        if (!numeric(l.kind) && !(l.literal && l.sql == "Null")) {
            refuse("arithmetic (" + op + ") on " + kindText(l.kind) + " value");
        }
        if (!numeric(r.kind) && !(r.literal && r.sql == "Null")) {
            refuse("arithmetic (" + op + ") on " + kindText(r.kind) + " value");
        }
        // The wider kind wins, Float over Decimal over Integer: 2 + 1.5 is a Decimal.
        auto kindOf = [&] {
            if (l.kind == ColumnKind::Float || r.kind == ColumnKind::Float) {
                return ColumnKind::Float;
            }
            if (l.kind == ColumnKind::Decimal || r.kind == ColumnKind::Decimal) {
                return ColumnKind::Decimal;
            }
            return ColumnKind::Integer;
        };
        if (op == "+" || op == "-") {
            return derived("(" + l.sql + " " + op + " " + r.sql + ")", kindOf(), {&l, &r});
        }
        if (op == "*") {
            if (l.kind == ColumnKind::Decimal && r.kind == ColumnKind::Decimal) {
                refuse("a product of two decimals, which Access may round to four places");
            }
            return derived("(" + l.sql + " * " + r.sql + ")", kindOf(), {&l, &r});
        }
        if (op == "/") {
            // The export writes Access's division as a division by a double; so does MySQL
            // when either side is one. Any other MySQL division keeps a few decimals only.
            if (l.kind != ColumnKind::Float && r.kind != ColumnKind::Float) {
                refuse("a division, which MySQL rounds to a few decimals");
            }
            // Takes the export's + 0E0 off again, so a / (b + 0E0) becomes (a / b). The test above
            // has to come first, because that 0E0 may be all that makes the divisor a Float. Only
            // an addend written exactly so, on the right of the plus, is dropped.
            std::string divisor = r.sql;
            const MyExpr* re = e.args[1].get();
            while (re->kind == MyExpr::Kind::Paren) {
                re = re->args[0].get();
            }
            if (re->kind == MyExpr::Kind::Binary && re->name == "+" &&
                re->args[1]->kind == MyExpr::Kind::Number &&
                (re->args[1]->text == "0E0" || re->args[1]->text == "0e0")) {
                divisor = value(*re->args[0]).sql;
            }
            return derived("(" + l.sql + " / " + divisor + ")", ColumnKind::Float, {&l, &r});
        }
        if (op == "mod") {
            // Access rounds both sides of Mod to whole numbers first: 5.5 Mod 2 is 6 Mod 2, so 0,
            // where MySQL gives 1.5.
            if (l.kind != ColumnKind::Integer || r.kind != ColumnKind::Integer) {
                refuse("a remainder (MOD) of numbers that are not whole");
            }
            return derived("(" + l.sql + " Mod " + r.sql + ")", ColumnKind::Integer, {&l, &r});
        }
        refuse("the operator " + op);
    }

    Val caseExpr(const MyExpr& e) {
        // The arguments are the operand if there is one, then pairs of condition and result, then
        // the ELSE. With an operand, two WHENs and an ELSE there are 6: i starts at 1, end is 5,
        // and the pairs begin at 1 and 3.
        size_t i = 0;
        std::optional<Val> operand;
        if (e.hasOperand) {
            operand = value(*e.args[0]);
            i = 1;
        }
        const size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        // Switch returns the value after its first true condition, and Null if none is true. So a
        // CASE without ELSE is nullable, and an ELSE becomes a last pair whose condition is True:
        // CASE a WHEN 1 THEN 2 ELSE 3 END gives Switch(a = 1, 2, True, 3), with a in brackets.
        std::string sql = "Switch(";
        Val v;
        v.nullable = !e.hasElse;
        bool first = true;
        bool kindSet = false;
        // The first result that is not NULL sets the kind, and a different one later turns it into
        // Other. Such a CASE can still be listed, but arithmetic on it is refused.
        auto takeKind = [&](const Val& x) {
            if (x.literal && x.sql == "Null") {
                return;
            }
            if (!kindSet) {
                v.kind = x.kind;
                kindSet = true;
            } else if (v.kind != x.kind) {
                v.kind = ColumnKind::Other;
            }
        };
        for (; i + 1 < end + 1 && i < end; i += 2) {
            std::string cond;
            Val c;
            if (operand) {
                Val w = value(*e.args[i]);
                comparable(*operand, w, "CASE");
                c = derived(operand->sql + " = " + w.sql, ColumnKind::Integer, {&*operand, &w});
                cond = c.sql;
            } else {
                c = condition(*e.args[i]);
                cond = c.sql;
            }
            Val t = value(*e.args[i + 1]);
            sql += (first ? "" : ", ") + cond + ", " + t.sql;
            first = false;
            v = mergeKeepKind(v, c);
            v = mergeKeepKind(v, t);
            v.nullable = v.nullable || t.nullable;
            takeKind(t);
        }
        if (e.hasElse) {
            Val x = value(*e.args.back());
            sql += ", True, " + x.sql;
            v = mergeKeepKind(v, x);
            v.nullable = v.nullable || x.nullable;
            takeKind(x);
        }
        v.sql = sql + ")";
        return v;
    }

    // Takes over aggregate and looseTables and clears the literal and column marks, but leaves
    // nullable as it was. The callers set it themselves, since they know how their form treats
    // Null.
    static Val mergeKeepKind(Val v, const Val& other) {
        ColumnKind k = v.kind;
        bool n = v.nullable;
        v = merge(v, other);
        v.kind = k;
        v.nullable = n;
        return v;
    }

    Val cast(const MyExpr& e) {
        // The export's form of Access's CCur: rounded to 4 places as a decimal(19,4).
        const MyExpr& a = *e.args[0];
        // CAST(ROUND(x, 4) AS DECIMAL(19,4)) becomes CCur(x). The ROUND is dropped along with the
        // CAST, as CCur itself rounds to four places. Other casts end in the refusal below.
        if (lower(e.name) == "decimal(19,4)" && a.kind == MyExpr::Kind::Call && a.name == "round" &&
            a.args.size() == 2 && a.args[1]->kind == MyExpr::Kind::Number &&
            a.args[1]->text == "4") {
            Val x = value(*a.args[0]);
            if (!numeric(x.kind)) {
                refuse("CAST of " + kindText(x.kind) + " value");
            }
            return derived("CCur(" + x.sql + ")", ColumnKind::Decimal, {&x});
        }
        refuse("CAST(... AS " + e.name + ")");
    }

    std::vector<Val> argValues(const MyExpr& e) {
        std::vector<Val> out;
        for (const MyExprPtr& a : e.args) {
            out.push_back(value(*a));
        }
        return out;
    }

    // Asks for a constant because its sign must be known here: MySQL counts a negative SUBSTRING
    // position from the end of the text, while Access's Mid fails on one. zeroToo admits 0, which
    // suits a length but not a position.
    static bool positiveLiteral(const MyExpr& e, bool zeroToo) {
        return e.kind == MyExpr::Kind::Number && isUnsignedInteger(e.text) &&
               (zeroToo || e.text.find_first_not_of('0') != std::string::npos);
    }

    Val call(const MyExpr& e) {
        // Goes through the forms Access lacks, then the aggregates, then the other functions by
        // name, and refuses what is left. The comparisons are with lower-case names, so e.name
        // must come in lower case.
        const std::string& f = e.name;
        const size_t n = e.args.size();
        if (e.groupConcat || f == "group_concat") {
            refuse("GROUP_CONCAT, which Access has no aggregate for");
        }
        if (e.window) {
            refuse("the window function " + f);
        }
        // STD, STDDEV and VARIANCE are population figures in MySQL and so map to StDevP and VarP.
        // Only the _samp forms map to StDev and Var.
        static const std::map<std::string, const char*> aggregates = {
            {"count", "Count"},  {"sum", "Sum"},       {"min", "Min"},
            {"max", "Max"},      {"avg", "Avg"},       {"stddev_samp", "StDev"},
            {"std", "StDevP"},   {"stddev", "StDevP"}, {"stddev_pop", "StDevP"},
            {"var_samp", "Var"}, {"var_pop", "VarP"},  {"variance", "VarP"}};
        if (auto it = aggregates.find(f); it != aggregates.end()) {
            if (e.distinct) {
                refuse(lower(f) + "(DISTINCT ...), which Access has not");
            }
            if (n != 1) {
                refuse("the aggregate " + f + " with " + std::to_string(n) + " arguments");
            }
            if (inAggregate_) {
                refuse("an aggregate inside an aggregate");
            }
            // Starts with empty looseTables and does not take over the argument's: a column read
            // inside an aggregate needs no grouping.
            Val v;
            if (e.args[0]->kind == MyExpr::Kind::Star) {
                if (f != "count") {
                    refuse(f + "(*)");
                }
                v.sql = "Count(*)";
                v.kind = ColumnKind::Integer;
            } else {
                // Set only while the argument is translated, so that an aggregate nested in it is
                // refused at its own call.
                inAggregate_ = true;
                Val a = value(*e.args[0]);
                inAggregate_ = false;
                if (a.aggregate) {
                    refuse("an aggregate inside an aggregate");
                }
                if ((f == "min" || f == "max") && a.kind == ColumnKind::Text) {
                    refuse(f + " of texts, which depends on MySQL's collation");
                }
                if (f != "count" && f != "min" && f != "max" && !numeric(a.kind)) {
                    refuse(f + " of " + kindText(a.kind) + " value");
                }
                if (f == "avg" && a.kind != ColumnKind::Float) {
                    refuse("AVG of exact numbers, which MySQL rounds to a few decimals");
                }
                v.sql = std::string(it->second) + "(" + a.sql + ")";
                v.kind = f == "count"                               ? ColumnKind::Integer
                         : (f == "sum" || f == "min" || f == "max") ? a.kind
                                                                    : ColumnKind::Float;
            }
            v.aggregate = true;
            // Over no rows or only Nulls, Count gives 0 and the other aggregates give Null.
            v.nullable = f != "count";
            return v;
        }
        auto need = [&](size_t lo, size_t hi) {
            if (n < lo || n > hi) {
                refuse(f + " with " + std::to_string(n) + " arguments");
            }
        };
        // For functions that differ only in name: the arguments keep their order, their count must
        // lie between lo and hi inclusive, and the result is nullable if one of them is.
        // numbersOnly refuses an argument that is not numeric.
        auto simple = [&](const char* access, ColumnKind kind, size_t lo, size_t hi,
                          bool numbersOnly) {
            need(lo, hi);
            std::vector<Val> a = argValues(e);
            std::string sql = std::string(access) + "(";
            Val v;
            v.kind = kind;
            v.nullable = false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (numbersOnly && !numeric(a[i].kind)) {
                    refuse(f + " of " + kindText(a[i].kind) + " value");
                }
                sql += (i ? ", " : "") + a[i].sql;
                v = mergeKeepKind(v, a[i]);
                v.nullable = v.nullable || a[i].nullable;
            }
            v.sql = sql + ")";
            return v;
        };
        auto onText = [&](const char* access) {
            Val v = simple(access, ColumnKind::Text, 1, 1, false);
            return v;
        };
        auto onDate = [&](const char* access) {
            need(1, 1);
            Val a = value(*e.args[0]);
            if (a.kind != ColumnKind::DateTime) {
                refuse(f + " of " + kindText(a.kind) + " value");
            }
            return derived(std::string(access) + "(" + a.sql + ")", ColumnKind::Integer, {&a});
        };
        if (f == "concat") {
            return concat(e);
        }
        if (f == "if") {
            need(3, 3);
            Val c = condition(*e.args[0]);
            Val a = value(*e.args[1]);
            Val b = value(*e.args[2]);
            Val v = derived("IIf(" + c.sql + ", " + a.sql + ", " + b.sql + ")",
                            a.literal && a.sql == "Null" ? b.kind : a.kind, {&c, &a, &b});
            // The condition's nullable flag is left out on purpose of meaning: IIf, like MySQL's
            // IF, takes the last argument when the condition is Null, so only the two results can
            // bring a Null.
            v.nullable = a.nullable || b.nullable;
            return v;
        }
        if (f == "ifnull" || f == "coalesce") {
            if (f == "ifnull") {
                need(2, 2);
            } else {
                need(1, 255);
            }
            std::vector<Val> a = argValues(e);
            Val v = a.back();
            std::string sql = a.back().sql;
            // Built from the last argument backwards: COALESCE(a, b, c) becomes IIf(a Is Null,
            // IIf(b Is Null, c, b), a). The loop test lowers i before the body runs, so with three
            // arguments it visits 1 and 0. The result is nullable only if every argument is.
            for (size_t i = a.size() - 1; i-- > 0;) {
                sql = "IIf(" + a[i].sql + " Is Null, " + sql + ", " + a[i].sql + ")";
                v = mergeKeepKind(v, a[i]);
                v.nullable = a[i].nullable && v.nullable;
            }
            v.sql = sql;
            v.columnRef = false;
            v.literal = false;
            return v;
        }
        if (f == "nullif") {
            need(2, 2);
            Val a = value(*e.args[0]);
            Val b = value(*e.args[1]);
            comparable(a, b, "NULLIF");
            return derived("IIf(" + a.sql + " = " + b.sql + ", Null, " + a.sql + ")", a.kind,
                           {&a, &b});
        }
        if (f == "upper" || f == "ucase") {
            return onText("UCase");
        }
        if (f == "lower" || f == "lcase") {
            return onText("LCase");
        }
        if (f == "trim" || f == "ltrim" || f == "rtrim") {
            return onText(f == "trim" ? "Trim" : f == "ltrim" ? "LTrim" : "RTrim");
        }
        if (f == "char_length" || f == "character_length") {
            return simple("Len", ColumnKind::Integer, 1, 1, false);
        }
        if (f == "left" || f == "right") {
            need(2, 2);
            // Access's Left and Right fail on a negative length. 0 is allowed, as both databases
            // then give an empty text.
            if (!positiveLiteral(*e.args[1], true)) {
                refuse(f + " with a length that is not a plain number");
            }
            return simple(f == "left" ? "Left" : "Right", ColumnKind::Text, 2, 2, false);
        }
        if (f == "substring" || f == "substr" || f == "mid") {
            need(2, 3);
            // Both count positions from 1. Position 0 gives an empty text in MySQL but an error in
            // Access's Mid, so it is refused, while a length of 0 may stay.
            if (!positiveLiteral(*e.args[1], false) ||
                (n == 3 && !positiveLiteral(*e.args[2], true))) {
                refuse(f + " with a position or length that is not a plain positive number");
            }
            return simple("Mid", ColumnKind::Text, 2, 3, false);
        }
        if (f == "space") {
            return simple("Space", ColumnKind::Text, 1, 1, true);
        }
        if (f == "abs") {
            Val v = simple("Abs", ColumnKind::Other, 1, 1, true);
            // ABS keeps the kind of its argument, which simple does not hand back, so the argument
            // is translated once more just to read its kind.
            v.kind = value(*e.args[0]).kind;
            return v;
        }
        if (f == "sign") {
            return simple("Sgn", ColumnKind::Integer, 1, 1, true);
        }
        if (f == "floor") {
            // Int rounds down as FLOOR does, so -2.5 gives -3. Fix, used for TRUNCATE below, cuts
            // towards zero and gives -2.
            Val v = simple("Int", ColumnKind::Other, 1, 1, true);
            v.kind = value(*e.args[0]).kind;
            return v;
        }
        if (f == "ceiling" || f == "ceil") {
            need(1, 1);
            Val a = value(*e.args[0]);
            if (!numeric(a.kind)) {
                refuse(f + " of " + kindText(a.kind) + " value");
            }
            // Rounding up is rounding down with the sign turned twice: for 2.3, Int(-2.3) is -3,
            // and the outer minus gives 3.
            return derived("(-Int(-(" + a.sql + ")))", a.kind, {&a});
        }
        if (f == "truncate") {
            need(2, 2);
            if (!(e.args[1]->kind == MyExpr::Kind::Number && e.args[1]->text == "0")) {
                refuse("TRUNCATE to decimal places");
            }
            Val a = value(*e.args[0]);
            if (!numeric(a.kind)) {
                refuse(f + " of " + kindText(a.kind) + " value");
            }
            return derived("Fix(" + a.sql + ")", a.kind, {&a});
        }
        if (f == "sqrt") {
            return simple("Sqr", ColumnKind::Float, 1, 1, true);
        }
        if (f == "exp") {
            return simple("Exp", ColumnKind::Float, 1, 1, true);
        }
        // Access's Log is the natural logarithm. LOG with two arguments, where the first is a
        // base, goes on to the refusal at the end.
        if (f == "ln" || (f == "log" && n == 1)) {
            return simple("Log", ColumnKind::Float, 1, 1, true);
        }
        if (f == "mod") {
            need(2, 2);
            // MOD(a, b) is rebuilt as an operator node, so that binary applies the same check for
            // whole numbers. The arguments are cloned because the new node must own them.
            auto b = std::make_unique<MyExpr>(MyExpr::Kind::Binary);
            b->name = "mod";
            b->args.push_back(clone(*e.args[0]));
            b->args.push_back(clone(*e.args[1]));
            return binary(*b);
        }
        if (f == "round") {
            refuse("ROUND, which Access rounds halves to even");
        }
        if (f == "year" || f == "month" || f == "hour" || f == "minute" || f == "second") {
            std::string name = f;
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            return onDate(name.c_str());
        }
        if (f == "day" || f == "dayofmonth") {
            return onDate("Day");
        }
        if (f == "dayofweek") {
            // Both number the days from 1 for Sunday, so no shift is needed.
            return onDate("Weekday");
        }
        if (f == "quarter") {
            need(1, 1);
            Val a = value(*e.args[0]);
            if (a.kind != ColumnKind::DateTime) {
                refuse(f + " of " + kindText(a.kind) + " value");
            }
            return derived("DatePart(\"q\", " + a.sql + ")", ColumnKind::Integer, {&a});
        }
        if (f == "now" || f == "current_timestamp" || f == "localtime" || f == "localtimestamp") {
            if (n != 0) {
                refuse(f + " with fractions of a second");
            }
            Val v;
            v.sql = "Now()";
            v.kind = ColumnKind::DateTime;
            v.nullable = false;
            return v;
        }
        if (f == "curdate" || f == "current_date") {
            need(0, 0);
            Val v;
            v.sql = "Date()";
            v.kind = ColumnKind::DateTime;
            v.nullable = false;
            return v;
        }
        if (f == "datediff") {
            need(2, 2);
            Val a = value(*e.args[0]);
            Val b = value(*e.args[1]);
            if (a.kind != ColumnKind::DateTime || b.kind != ColumnKind::DateTime) {
                refuse("DATEDIFF of values that are not dates");
            }
            // The arguments change places: MySQL subtracts the second date from the first,
            // Access's DateDiff the first from the second. DATEDIFF of 5 March and 1 March is 4,
            // and so is DateDiff from 1 March to 5 March.
            return derived("DateDiff(\"d\", " + b.sql + ", " + a.sql + ")", ColumnKind::Integer,
                           {&a, &b});
        }
        if (f == "date_format") {
            need(2, 2);
            Val a = value(*e.args[0]);
            if (a.kind != ColumnKind::DateTime || e.args[1]->kind != MyExpr::Kind::String) {
                refuse(
                    "DATE_FORMAT of a value that is not a date, or with a pattern that is "
                    "not a literal text");
            }
            std::string pattern = accessFormat(e.args[1]->text);
            return derived("Format(" + a.sql + ", " + accessString(pattern) + ")", ColumnKind::Text,
                           {&a});
        }
        refuse("the function " + f + ", which has no exact Access form");
    }

    // A DATE_FORMAT pattern as Access's Format pattern, where each part has one.
    static std::string accessFormat(const std::string& f) {
        // Minutes are nn, because m means the month to Access's Format. The pattern %Y-%m-%d %H:%i
        // becomes yyyy-mm-dd hh:nn. Codes without an entry here, such as %M, are refused.
        static const std::map<char, const char*> parts = {
            {'Y', "yyyy"}, {'y', "yy"}, {'m', "mm"}, {'c', "m"},  {'d', "dd"}, {'e', "d"},
            {'H', "hh"},   {'k', "h"},  {'i', "nn"}, {'s', "ss"}, {'S', "ss"}};
        std::string out;
        for (size_t i = 0; i < f.size(); ++i) {
            char c = f[i];
            // A % at the very end has no code after it and falls through to the refusal of plain
            // text below.
            if (c == '%' && i + 1 < f.size()) {
                auto it = parts.find(f[i + 1]);
                if (it == parts.end()) {
                    refuse(std::string("DATE_FORMAT with %") + f[i + 1]);
                }
                out += it->second;
                ++i;
            } else if (c == '-' || c == ' ' || c == ':' || c == '.' || c == ',') {
                out += c;
            } else {
                refuse(std::string("DATE_FORMAT with the text '") + c + "'");
            }
        }
        return out;
    }

    // MySQL's CONCAT is Null when any part is; Access's & takes Null as empty.
    Val concat(const MyExpr& e) {
        if (e.args.empty()) {
            refuse("CONCAT without arguments");
        }
        // parts holds what is joined with &, nullable the ones among them that must be tested for
        // Null first.
        std::vector<std::string> parts;
        std::vector<std::string> nullable;
        Val v;
        v.kind = ColumnKind::Text;
        v.nullable = false;
        for (const MyExprPtr& a : e.args) {
            const MyExpr* x = a.get();
            bool emptyWhenNull = false;
            // IFNULL(x, '') is what & does with x anyway.
            if (x->kind == MyExpr::Kind::Call && x->name == "ifnull" && x->args.size() == 2 &&
                x->args[1]->kind == MyExpr::Kind::String && x->args[1]->text.empty()) {
                x = x->args[0].get();
                emptyWhenNull = true;
            }
            Val p = value(*x);
            if (p.kind != ColumnKind::Text && p.kind != ColumnKind::Integer &&
                !(p.literal && p.sql == "Null")) {
                refuse("CONCAT of " + kindText(p.kind) +
                       " value, which MySQL and Access write differently");
            }
            // One NULL constant makes the whole CONCAT Null, so the parts collected so far are
            // dropped.
            if (p.literal && p.sql == "Null") {
                Val null;
                null.sql = "Null";
                null.literal = true;
                return null;
            }
            if (p.nullable && !emptyWhenNull) {
                nullable.push_back(p.sql);
                v.nullable = true;
            }
            parts.push_back(p.sql);
            bool n = v.nullable;
            v = mergeKeepKind(v, p);
            v.nullable = n;
        }
        std::string joined;
        for (const std::string& p : parts) {
            joined += (joined.empty() ? "" : " & ") + p;
        }
        // A single part has no & to turn it into text, so one with an empty text is put before it;
        // otherwise CONCAT(5) would stay a number.
        if (parts.size() == 1) {
            joined = "(\"\" & " + joined + ")";
        }
        if (nullable.empty()) {
            v.sql = parts.size() == 1 ? joined : "(" + joined + ")";
            return v;
        }
        std::string test;
        for (const std::string& p : nullable) {
            test += (test.empty() ? "" : " Or ") + p + " Is Null";
        }
        // With only b nullable, CONCAT(a, '-', b) becomes IIf(b Is Null, Null, a & "-" & b). The
        // test keeps MySQL's Null, where & alone would give the text of a with the dash.
        v.sql = "IIf(" + test + ", Null, " + joined + ")";
        return v;
    }

    std::string database_;
    const ViewSourceLookup& lookup_;
    // The innermost select is last. select pushes and pops its own entry, so the stack is level
    // again when it returns.
    std::vector<Scope> scopes_;
    // Access names of the tables whose columns were resolved since the last clear, repeats
    // included.
    std::vector<std::string> referenced_;
    // The column names, and below them the kinds, of the select finished last. statement and
    // subquery read them right after their call of select, before another one overwrites them.
    std::vector<std::string> outputNames_;
    std::vector<ColumnKind> outputKinds_;
    bool inAggregate_ = false;
};

}  // namespace

// Types are matched by the start of their name, so a length or a word such as unsigned does not
// matter: int(11) unsigned is an Integer. bit(1) must be tested before the general bit, which
// would take it too. The prefix date also covers datetime, while a plain time matches nothing and
// becomes Other.
ColumnKind columnKindOfType(const std::string& columnType, bool nullable) {
    const std::string t = lower(columnType);
    auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
    if (starts("bit(1)") || t == "bit") {
        // A NOT NULL bit(1) becomes a yes/no column; a nullable one a number.
        return nullable ? ColumnKind::Integer : ColumnKind::YesNo;
    }
    if (starts("tinyint") || starts("smallint") || starts("mediumint") || starts("int") ||
        starts("bigint") || starts("year") || starts("bit")) {
        return ColumnKind::Integer;
    }
    if (starts("decimal") || starts("numeric")) {
        return ColumnKind::Decimal;
    }
    if (starts("float") || starts("double") || starts("real")) {
        return ColumnKind::Float;
    }
    if (starts("date") || starts("timestamp")) {
        return ColumnKind::DateTime;
    }
    if (starts("char") || starts("varchar") || starts("tinytext") || starts("text") ||
        starts("mediumtext") || starts("longtext") || starts("enum") || starts("set")) {
        return ColumnKind::Text;
    }
    return ColumnKind::Other;
}

// Parses the definition, translates it, stores the model as rows and reads those back as a check.
// A view that cannot be translated does not throw: the reason is put in problem. Exceptions of
// other types than the three caught here go on to the caller.
TranslatedView translateView(const std::string& name, const std::string& definition,
                             const std::string& database, const ViewSourceLookup& lookup) {
    TranslatedView out;
    out.name = name;
    // Declared outside the try block, because its reads are still needed after a failure.
    Translator t(database, lookup);
    try {
        checkAccessName(name, "view");
        MyStatement st = parseMySqlSelect(definition);
        QueryModel model = t.statement(name, st);
        jet::SavedQuery saved = savedQueryOf(model);
        // What the file will hold must read back as a statement.
        out.accessSql = accessSql(readQueryModel(saved));
        // Reached only when the read-back has worked, so a view with a problem has neither its SQL
        // nor its rows set.
        out.query = std::move(saved);
    } catch (const Refused& r) {
        out.problem = r.why;
    } catch (const QueryError& e) {
        out.problem = "its definition could not be read: " + e.message();
    } catch (const std::out_of_range&) {
        // Comes from std::stoul, for an ORDER BY position with more digits than an unsigned long
        // can hold.
        out.problem = "its definition has a number out of range";
    }
    out.reads = t.reads;
    return out;
}

}  // namespace velunder::access_sql
