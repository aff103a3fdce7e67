// The translation walks the parsed statement with the tables and queries of each FROM in scope,
// so that every name is resolved to the source and column MySQL knows, and writes MySQL text.
// Whatever has no exact MySQL form is recorded as a problem instead.

#include "access_sql/MySqlTranslation.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "mysql/IdentifierRules.h"

namespace velunder::access_sql {

namespace {

// Quotes a name for MySQL. A backtick inside the name is doubled, as MySQL requires, so a`b
// becomes `a``b`; without that the name would end early.
std::string ident(const std::string& name) {
    std::string out = "`";
    for (char c : name) {
        out += c;
        if (c == '`') {
            out += '`';
        }
    }
    return out + "`";
}

// A string literal that means the same whatever the server's sql_mode says of backslashes.
std::string stringLiteral(const std::string& s) {
    // A backslash is an escape or a plain character depending on NO_BACKSLASH_ESCAPES, so a text
    // holding one is written byte by byte in hex, which has nothing to escape. The introducer
    // gives the bytes their character set: a\b becomes _utf8mb4 X'615C62'.
    if (s.find('\\') != std::string::npos) {
        static const char* hex = "0123456789ABCDEF";
        std::string out = "_utf8mb4 X'";
        // The bytes must be taken as unsigned: a negative char from a UTF-8 sequence would give a
        // negative index into the digit table.
        for (unsigned char c : s) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out + "'";
    }
    // Without a backslash, doubling the single quote is enough in either mode: O'Neil becomes
    // 'O''Neil'.
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// Spells a reference back in Access form for problem messages. One flag covers the whole name, so
// the separator is the same between all parts: [Forms]![f]![x] or [t].[c].
std::string accessNameText(const Expr& e) {
    std::string out;
    for (size_t i = 0; i < e.parts.size(); ++i) {
        out += (i ? (e.bang ? "!" : ".") : "") + ("[" + e.parts[i] + "]");
    }
    return out;
}

// True when strtod consumes the whole text. "12" and "1E3" count, "12a" and "12 " do not, and the
// empty text is ruled out first because strtod would stop at its terminator and look successful.
bool looksNumeric(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// #m/d/yyyy#, #yyyy-mm-dd#, either with a time h:mm[:ss] [AM|PM], or a time alone.
std::optional<std::string> dateLiteral(const std::string& text) {
    // Access counts dates from 1899-12-30, so a literal with a time alone falls on that day:
    // #14:30# becomes TIMESTAMP'1899-12-30 14:30:00'. A date alone keeps midnight.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    std::string rest = text;
    auto trim = [](std::string& x) {
        size_t b = x.find_first_not_of(' ');
        size_t e = x.find_last_not_of(' ');
        x = b == std::string::npos ? "" : x.substr(b, e - b + 1);
    };
    trim(rest);
    int used = 0;
    int a = 0, b = 0, c = 0;
    // The year-first form needs a year of four digits or more. Something like 12-5-2003 fails here
    // and in the slash form, is then tried as a time, and ends as nullopt instead of being guessed
    // at. %n stores the number of characters read, which is where the time part starts.
    if (std::sscanf(rest.c_str(), "%d-%d-%d%n", &a, &b, &c, &used) == 3 && a > 999) {
        y = a, mo = b, d = c;
        rest = rest.substr(used);
    } else if (std::sscanf(rest.c_str(), "%d/%d/%d%n", &a, &b, &c, &used) == 3) {
        mo = a, d = b, y = c;
        // The year is the digits as written: two of them are 1930-2029.
        size_t slash = rest.rfind('/', used);
        // Counts the year's digits from the last slash to the end of the match, because the number
        // alone cannot tell 5 from 0005. For 1/2/29 the match is 6 long with the slash at 3,
        // giving 2 digits and the year 2029; 1/2/30 gives 1930.
        size_t digits = used - slash - 1;
        if (digits <= 2) {
            y += y < 30 ? 2000 : 1900;
        }
        rest = rest.substr(used);
    }
    trim(rest);
    if (!rest.empty()) {
        // With h:mm the scan stops before reaching %n, so `used` would still hold the length of
        // the date part. The shorter pattern is scanned again to get the right length.
        int n = std::sscanf(rest.c_str(), "%d:%d:%d%n", &h, &mi, &s, &used);
        if (n < 3) {
            s = 0;
            if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &mi, &used) != 2) {
                return std::nullopt;
            }
        }
        rest = rest.substr(used);
        trim(rest);
        std::string ampm = asciiUpperCase(rest);
        // Noon and midnight are the exceptions of the 12-hour clock: 12 PM stays 12 and 12 AM
        // becomes 0, while 3 PM becomes 15. Any other text left after the time rejects the
        // literal.
        if (ampm == "PM" && h < 12) {
            h += 12;
        } else if (ampm == "AM" && h == 12) {
            h = 0;
        } else if (!ampm.empty() && ampm != "AM" && ampm != "PM") {
            return std::nullopt;
        }
    }
    // The lower limit of 100 is the first year an Access date can hold. It also rejects a year
    // written with three digits such as 099, which the two-digit rule above does not widen.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 100 ||
        y > 9999) {
        return std::nullopt;
    }
    char buf[96];  // room for any int in each field, so g++ sees no truncation
    std::snprintf(buf, sizeof buf, "TIMESTAMP'%04d-%02d-%02d %02d:%02d:%02d'", y, mo, d, h, mi, s);
    return std::string(buf);
}

// An Access Format pattern of dates in MySQL DATE_FORMAT terms, when every part has one. Parts
// are runs of one letter; names of months and days (mmm, dddd) depend on the language and are
// not taken.
std::optional<std::string> dateFormat(const std::string& f) {
    // Keys are compared as written, so a pattern in capitals finds no entry and is refused.
    // "dd-mm-yyyy" becomes "%d-%m-%Y" and "hh:nn:ss" becomes "%H:%i:%s".
    static const std::map<std::string, const char*> parts = {
        {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"m", "%c"},  {"dd", "%d"},
        {"d", "%e"},    {"hh", "%H"}, {"h", "%k"},  {"nn", "%i"}, {"ss", "%s"}};
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        // These separators are copied through. A slash is not among them, so it is looked up like
        // a letter, is not found, and makes the whole pattern untranslatable.
        if (c == '-' || c == ' ' || c == ':' || c == '.' || c == ',') {
            out += c;
            ++i;
            continue;
        }
        // Takes the longest run of the same letter, since its length selects the form: "m" is the
        // month without a leading zero, "mm" the month with one.
        size_t j = i;
        while (j < f.size() && f[j] == c) {
            ++j;
        }
        auto it = parts.find(f.substr(i, j - i));
        // "m" right after an hour means minutes in Access.
        if (it == parts.end() || (c == 'm' && afterHour)) {
            return std::nullopt;
        }
        out += it->second;
        // Separators leave this flag alone, so the "mm" of "hh:mm" is still seen as following the
        // hour. Any other letter run clears it.
        afterHour = c == 'h';
        i = j;
    }
    return out;
}

// The MySQL unit of a DateAdd/DateDiff interval.
const char* intervalUnit(const std::string& interval) {
    // "d", "y" and "w" are all days when added to a date. For DateDiff the table serves just to
    // reject unknown intervals, since dateDiff() writes its own form for each one it supports.
    static const std::map<std::string, const char*> units = {
        {"yyyy", "YEAR"}, {"q", "QUARTER"}, {"m", "MONTH"}, {"d", "DAY"},    {"y", "DAY"},
        {"w", "DAY"},     {"ww", "WEEK"},   {"h", "HOUR"},  {"n", "MINUTE"}, {"s", "SECOND"}};
    auto it = units.find(interval);
    return it == units.end() ? nullptr : it->second;
}

// Takes the name in upper case. These functions carry their table and criteria as texts, which the
// scopes here cannot resolve, so call() refuses them.
bool domainAggregate(const std::string& u) {
    static const std::set<std::string> names = {"DAVG",    "DCOUNT", "DFIRST", "DLAST",
                                                "DLOOKUP", "DMAX",   "DMIN",   "DSTDEV",
                                                "DSTDEVP", "DSUM",   "DVAR",   "DVARP"};
    return names.count(u) > 0;
}

// Takes the name in upper case. FIRST and LAST belong here although call() has no MySQL name for
// them: they are reported as aggregates and not as unknown functions.
bool aggregateName(const std::string& u) {
    static const std::set<std::string> names = {"SUM",    "AVG", "COUNT", "MIN",   "MAX", "STDEV",
                                                "STDEVP", "VAR", "VARP",  "FIRST", "LAST"};
    return names.count(u) > 0;
}

// One table, query or derived table of a FROM. Names in the query are matched against `access`,
// while `mysql` is what qualifies a column in the output; the two differ when the lookup returns
// another name for a table without an alias.
struct ScopeSource {
    std::string access;  // the name the query uses for it: alias or table name
    std::string mysql;   // the name to write
    // No value means the columns are not known. Names that could belong to such a source are then
    // passed through instead of being reported as parameters.
    std::optional<std::vector<std::string>> columns;
    // Readers must check the length before indexing and take a missing entry as Unknown.
    std::vector<ValueKind> kinds;  // parallel to columns, or empty
    // Set when the select list takes a column from this source, by name() or by expandStar();
    // distinctRow() reads it.
    bool referenced = false;
};

// The names visible inside one SELECT. Scopes are stacked for nested queries and searched from the
// innermost outwards, which is how a correlated subquery finds the columns of the query around it.
struct Scope {
    std::vector<ScopeSource> sources;
    // While the list is being read this holds the aliases written in the query. Afterwards
    // select() replaces them with the final output names, or with nothing when those are not
    // known.
    std::vector<std::string> aliases;  // output names of the select, for ORDER BY
};

// Holds the state of one translation: the scope stack, the problems found, and flags telling
// name() and call() where in the statement they are. Problems are never cleared, so an instance
// serves a single statement.
class Translator {
  public:
    explicit Translator(const SourceLookup& lookup) : lookup_(lookup) {}

    // Translates each part in turn and joins them. A problem does not stop the walk, so one run
    // can report several; the returned text is meaningful as a translation only when `problems` is
    // empty.
    ViewTranslation run(const Statement& st) {
        ViewTranslation out;
        if (st.parameters) {
            problem("parameters (PARAMETERS declaration)");
        }
        if (st.transform || st.pivot) {
            problem("crosstab (TRANSFORM ... PIVOT)");
        }
        std::vector<std::string> parts;
        for (size_t i = 0; i < st.parts.size(); ++i) {
            std::vector<std::string> names;
            std::vector<ValueKind> kinds;
            parts.push_back(select(st.parts[i], names, &kinds));
            // The first part names the columns of a union, as in SQL, and its kinds are taken as
            // the kinds of the result.
            if (i == 0) {
                out.columns = names;
                out.kinds = kinds;
            } else if (names.size() != out.columns.size() && !out.columns.empty() &&
                       !names.empty()) {
                // Reached only when both counts are known: an empty list stands for columns that
                // could not be determined, and comparing it would report a false mismatch.
                problem("union parts with different numbers of columns");
            }
        }
        // Each part of a union in parentheses, so that a part's own LIMIT or ORDER BY stays its
        // own.
        std::string sql = parts.size() > 1 ? "(" + parts[0] + ")" : parts[0];
        for (size_t i = 1; i < parts.size(); ++i) {
            sql += (st.unionAll[i - 1] ? " UNION ALL (" : " UNION (") + parts[i] + ")";
        }
        if (!st.orderBy.empty()) {
            // A union's ORDER BY names columns of its result.
            Scope result;
            // This scope has no sources, so a name can match only an output column. A
            // table-qualified name finds nothing here and is reported as a parameter.
            result.aliases = out.columns;
            scopes_.push_back(std::move(result));
            sql += " ORDER BY " + orderList(st.orderBy);
            scopes_.pop_back();
        }
        out.select = sql;
        out.problems = problems_;
        return out;
    }

  private:
    void problem(const std::string& what) {
        // Each text is kept once, in the order first met, however often the same construct occurs
        // in the query.
        if (std::find(problems_.begin(), problems_.end(), what) == problems_.end()) {
            problems_.push_back(what);
        }
    }

    // ---- FROM ----

    std::string fromItem(const FromItem& f, Scope& scope) {
        // Returns the text of the item and, as a second result, appends its sources to `scope`.
        // Sources are added left to right, which is also the order in which a bare * expands them.
        switch (f.kind) {
            case FromItem::Kind::Table: {
                if (f.otherDatabase) {
                    problem("a table of another database (" + f.name + " IN ...)");
                }
                ScopeSource s;
                std::optional<SourceColumns> found = lookup_(f.name);
                if (!found) {
                    problem("unknown table or query " + f.name);
                    // The source is still added, without columns. The names that may belong to it
                    // then pass quietly, so the missing table does not also show up as a row of
                    // false parameters.
                    s.mysql = f.name;
                } else {
                    s.mysql = found->name;
                    s.columns = found->columns;
                    s.kinds = found->kinds;
                }
                // The real name must be written out before the alias replaces it in `s.mysql`
                // below.
                std::string text = ident(s.mysql);
                s.access = f.alias.empty() ? f.name : f.alias;
                if (!f.alias.empty()) {
                    // Once a table has an alias MySQL no longer accepts its own name as a
                    // qualifier, so columns must be written with the alias.
                    s.mysql = f.alias;
                    text += " AS " + ident(f.alias);
                }
                scope.sources.push_back(std::move(s));
                return text;
            }
            case FromItem::Kind::Derived: {
                std::vector<std::string> names;
                std::vector<ValueKind> kinds;
                // The scope being filled is not on the stack yet, so the derived table cannot see
                // its neighbours in the same FROM, which matches SQL.
                std::string inner = select(*f.derived, names, &kinds);
                ScopeSource s;
                s.access = f.alias;
                s.mysql = f.alias;
                // An empty list means that a star inside could not be expanded. Leaving `columns`
                // unset keeps this source marked as unknown, whereas an empty column list would
                // make every name in it look missing.
                if (!names.empty()) {
                    s.columns = names;
                    s.kinds = kinds;
                }
                scope.sources.push_back(std::move(s));
                return "(" + inner + ") AS " + ident(f.alias);
            }
            case FromItem::Kind::Join: {
                std::string l = fromItem(*f.left, scope);
                std::string r = fromItem(*f.right, scope);
                // Parentheses keep the nesting of the original joins, as in (`a` INNER JOIN `b` ON
                // ...) LEFT JOIN `c` ON ..., since regrouping around an outer join can change its
                // rows.
                if (f.left->kind == FromItem::Kind::Join) {
                    l = "(" + l + ")";
                }
                if (f.right->kind == FromItem::Kind::Join) {
                    r = "(" + r + ")";
                }
                // Both sides are in scope before the condition is read.
                scopes_.push_back(scope);
                // expr() resolves names through the stack, so a copy of the scope goes on it for
                // the condition and is then moved back. The copy also holds the earlier items of
                // the same FROM, which the condition can therefore name.
                std::string on = expr(*f.on);
                scope = std::move(scopes_.back());
                scopes_.pop_back();
                return l + " " + f.joinType + " JOIN " + r + " ON " + on;
            }
        }
        return {};
    }

    // ---- SELECT ----

    struct OutItem {
        std::string sql;
        std::string name;
        ValueKind kind = ValueKind::Unknown;
        // True for a column taken over without an alias. Such an item may be renamed with its
        // qualifier when names clash.
        bool columnRef = false;
        std::string qualifier;  // for a column: its source, to tell duplicates apart
        // Whether an aggregate was called in this item outside its subqueries.
        bool aggregate = false;
    };

    // Translates one SELECT. The FROM comes first because it fills the scope that the rest needs;
    // then the list is read and its output names settled, since ORDER BY may use them; the other
    // clauses follow. `names` comes back empty when a star could not be expanded. `kinds` is
    // appended to in step with `names`, so the caller passes an empty vector.
    std::string select(const SelectStmt& s, std::vector<std::string>& names,
                       std::vector<ValueKind>* kinds = nullptr) {
        Scope scope;
        std::vector<std::string> from;
        for (const FromPtr& f : s.from) {
            from.push_back(fromItem(*f, scope));
        }
        // From here until the pop below, the last element of scopes_ is this SELECT. Each
        // expression of the statement must be written in between.
        scopes_.push_back(std::move(scope));
        if (s.into) {
            problem("SELECT ... INTO (a make-table query)");
        }

        // The select list: stars expanded where the columns are known, each item named as
        // Access names it (a column by its name, an expression Expr1000, Expr1001, ...).
        // The aliases of the list are known before its items are read, so that an item using
        // another's alias is recognised.
        for (const SelectItem& item : s.items) {
            if (!item.alias.empty()) {
                scopes_.back().aliases.push_back(item.alias);
            }
        }
        std::vector<OutItem> items;
        bool namesKnown = true;
        int unnamed = 0;
        for (const SelectItem& item : s.items) {
            const Expr& e = *item.expr;
            if (e.kind == Expr::Kind::Star) {
                // The items are still added on failure, so the query can be written; what is lost
                // is the list of output names.
                if (!expandStar(e, items)) {
                    namesKnown = false;
                }
                continue;
            }
            OutItem o;
            // Cleared for each item and read right after expr(), because call() only ever sets it.
            aggregateSeen_ = false;
            o.kind = kindOf(e);
            selectList_ = true;
            o.sql = expr(e);
            selectList_ = false;
            o.aggregate = aggregateSeen_;
            if (!item.alias.empty()) {
                o.name = item.alias;
            } else if (e.kind == Expr::Kind::Name && !e.bang) {
                // Prefers the spelling of the source over that of the query. The resolved name is
                // empty when the column was not matched to a known one, and then the last part as
                // written is used.
                o.name = lastResolvedColumn_.empty() ? e.parts.back() : lastResolvedColumn_;
                o.columnRef = true;
                o.qualifier = lastResolvedSource_;
            } else {
                // The counter moves only for expressions without an alias: SELECT a, b+1, c*2
                // yields the names a, Expr1000 and Expr1001.
                o.name = "Expr" + std::to_string(1000 + unnamed++);
            }
            items.push_back(std::move(o));
        }
        // Two columns of the same name are told apart by their tables, as Access does.
        std::map<std::string, int> counts;
        // Names are counted in upper case because MySQL compares column names without regard to
        // case. The count is finished before any renaming so that each of the duplicates gets its
        // prefix, not just the later ones.
        for (const OutItem& o : items) {
            ++counts[asciiUpperCase(o.name)];
        }
        for (OutItem& o : items) {
            if (counts[asciiUpperCase(o.name)] > 1 && o.columnRef && !o.qualifier.empty()) {
                // With id taken from both t1 and t2 the outputs become "t1.id" and "t2.id". An
                // item with a written alias keeps it even when it clashes.
                o.name = o.qualifier + "." + o.name;
            }
        }
        std::set<std::string> seen;
        for (const OutItem& o : items) {
            // Checked after the renaming, so what remains is a real clash, such as the same column
            // of one table listed twice or two equal aliases. MySQL refuses a view with duplicate
            // column names.
            if (!seen.insert(asciiUpperCase(o.name)).second) {
                problem("two columns named " + o.name);
            }
            if (const std::string why = mysql::identifierProblem(o.name); !why.empty()) {
                problem("the column name " + mysql::printableName(o.name) + " " + why);
            }
        }
        names.clear();
        if (namesKnown) {
            for (const OutItem& o : items) {
                names.push_back(o.name);
                if (kinds) {
                    kinds->push_back(o.kind);
                }
            }
        }
        // From here on ORDER BY can also find generated names such as Expr1000. Where an output
        // name is met outside an ordering, name() reports it.
        scopes_.back().aliases = names;

        std::string list;
        bool anyAggregate = false;
        for (const OutItem& o : items) {
            list += (list.empty() ? "" : ", ") + o.sql;
            // Each column gets its name explicitly, so the view does not depend on how MySQL would
            // name an expression. A star stands for several columns and cannot take an alias.
            if (!o.sql.ends_with(".*") && o.sql != "*") {
                list += " AS " + ident(o.name);
            }
            anyAggregate = anyAggregate || o.aggregate;
        }

        std::string sql = "SELECT ";
        if (s.distinct) {
            sql += "DISTINCT ";
        }
        // The clauses after the list are kept apart from it because topWithTies() has to insert a
        // ranking column between the two.
        std::string rest;
        if (!from.empty()) {
            rest += " FROM ";
            for (size_t i = 0; i < from.size(); ++i) {
                rest += (i ? ", " : "") + from[i];
            }
        }
        if (s.where) {
            rest += " WHERE " + expr(*s.where);
        }
        if (!s.groupBy.empty()) {
            rest += " GROUP BY ";
            for (size_t i = 0; i < s.groupBy.size(); ++i) {
                rest += (i ? ", " : "") + expr(*s.groupBy[i]);
            }
        }
        if (s.having) {
            rest += " HAVING " + expr(*s.having);
        }
        bool orderAlias = false;
        std::string order = s.orderBy.empty() ? "" : orderList(s.orderBy, &orderAlias);

        // Must run before the scope is popped and after the list is read, since it looks at the
        // `referenced` marks left on the sources.
        if (s.distinctRow) {
            distinctRow(s, anyAggregate);
        }
        scopes_.pop_back();

        if (s.top && s.topPercent) {
            problem("TOP " + *s.top + " PERCENT");
        } else if (s.top) {
            // The row count is pasted into the SQL as text, so anything but digits is reported.
            if (s.top->find_first_not_of("0123456789") != std::string::npos) {
                problem("TOP " + *s.top);
            } else if (order.empty()) {
                // Without an ordering there are no ties to keep, and a plain LIMIT returns n rows
                // just as well.
                return sql + list + rest + " LIMIT " + *s.top;
            } else {
                return topWithTies(sql, list, rest, order, *s.top, s, names, orderAlias);
            }
        }
        return sql + list + rest + (order.empty() ? "" : " ORDER BY " + order);
    }

    // Access's TOP n keeps the rows that tie with the n-th in the ORDER BY, where LIMIT would cut
    // between them: the rows ranked n or better are exactly those.
    std::string topWithTies(const std::string& head, const std::string& list,
                            const std::string& rest, const std::string& order, const std::string& n,
                            const SelectStmt& s, const std::vector<std::string>& names,
                            bool orderAlias) {
        // The added rank column would be part of what DISTINCT compares, so duplicates would take
        // up ranks and could survive.
        if (s.distinct) {
            problem("TOP " + n + " of DISTINCT rows");
            return {};
        }
        // The outer SELECT has to list its columns by name to leave the helper rank out, which is
        // impossible when they are not known.
        if (names.empty()) {
            problem("TOP " + n + " over columns that are not known");
            return {};
        }
        // The ordering moves into the window of RANK(), and MySQL does not let a window refer to
        // an alias of the same select list.
        if (orderAlias) {
            problem("TOP " + n + " ordered by a column alias");
            return {};
        }
        std::string outer;
        for (const std::string& name : names) {
            outer += (outer.empty() ? "" : ", ") + ident("top_rows") + "." + ident(name);
        }
        // For TOP 2 ordered by scores 9, 8, 8, 7 the ranks are 1, 2, 2, 4, so the filter keeps
        // three rows. Ranking happens after GROUP BY and HAVING, so groups are ranked as rows.
        // Sorting by the rank restores the requested order, because rows with equal rank are equal
        // in it.
        return "SELECT " + outer + " FROM (" + head + list + ", RANK() OVER (ORDER BY " + order +
               ") AS " + ident("top_rank") + rest + ") AS " + ident("top_rows") + " WHERE " +
               ident("top_rows") + "." + ident("top_rank") + " <= " + n + " ORDER BY " +
               ident("top_rows") + "." + ident("top_rank");
    }

    // DISTINCTROW drops rows whose whole source records repeat. Where every table of the FROM
    // gives a column, or the rows are groups, no two rows can repeat and it does nothing.
    void distinctRow(const SelectStmt& s, bool anyAggregate) {
        // Only the innermost scope matters: these are the sources of the SELECT being finished.
        // With one table or none, or with grouped rows, nothing needs checking.
        const auto& sources = scopes_.back().sources;
        if (sources.size() <= 1 || !s.groupBy.empty() || anyAggregate) {
            return;
        }
        for (const ScopeSource& src : sources) {
            if (!src.referenced) {
                problem("DISTINCTROW with columns from only some of its tables (" + src.access +
                        " gives none)");
                // The first table that gives no column is enough to refuse the query, so the rest
                // are not listed.
                return;
            }
        }
    }

    // Adds an item for each column of the matching sources: the one named for t.*, each in turn
    // for a bare *. Returns false when a source has unknown columns, which tells the caller that
    // the output names are not known either.
    bool expandStar(const Expr& e, std::vector<OutItem>& items) {
        auto& sources = scopes_.back().sources;
        bool known = true;
        for (ScopeSource& src : sources) {
            if (!e.parts.empty() && !sameIgnoringAsciiCase(src.access, e.parts.back())) {
                continue;
            }
            // A star takes columns from the source, so it counts for DISTINCTROW just as a named
            // column does.
            src.referenced = true;
            if (!src.columns) {
                OutItem o;
                // The star is left for MySQL to expand. It is still qualified, because a bare *
                // would also repeat the sources listed one by one beside it.
                o.sql = ident(src.mysql) + ".*";
                items.push_back(o);
                known = false;
                continue;
            }
            for (size_t i = 0; i < src.columns->size(); ++i) {
                const std::string& c = (*src.columns)[i];
                OutItem o;
                o.sql = ident(src.mysql) + "." + ident(c);
                o.name = c;
                // The kinds may be missing or shorter than the columns, in which case the column
                // is of unknown kind.
                o.kind = i < src.kinds.size() ? src.kinds[i] : ValueKind::Unknown;
                o.columnRef = true;
                o.qualifier = src.access;
                items.push_back(o);
            }
            if (!e.parts.empty()) {
                return known;
            }
        }
        if (!e.parts.empty() && std::none_of(sources.begin(), sources.end(), [&](const auto& s) {
                return sameIgnoringAsciiCase(s.access, e.parts.back());
            })) {
            problem("unknown table " + e.parts.back() + " in " + e.parts.back() + ".*");
        }
        return known;
    }

    // Also says whether the ordering names a column alias, which only ORDER BY itself may.
    std::string orderList(const std::vector<OrderItem>& order, bool* usesAlias = nullptr) {
        std::string out;
        // While this is set, name() accepts an output name of the select and notes its use instead
        // of reporting it.
        inOrderBy_ = true;
        orderUsesAlias_ = false;
        for (const OrderItem& o : order) {
            out += (out.empty() ? "" : ", ") + expr(*o.expr) + (o.descending ? " DESC" : "");
        }
        inOrderBy_ = false;
        if (usesAlias) {
            *usesAlias = orderUsesAlias_;
        }
        return out;
    }

    // ---- names ----

    std::string name(const Expr& e) {
        // Cleared at the start so that a name that ends as an alias, an unknown column or a
        // problem does not leave the previous column's result for select() to pick up.
        lastResolvedColumn_.clear();
        lastResolvedSource_.clear();
        if (e.bang || e.parts.size() > 2) {
            problem("the reference " + accessNameText(e) + " (a parameter or a form's control)");
            return "NULL";
        }
        if (e.parts.size() == 2) {
            // Walks from the innermost query outwards, so an inner source hides an outer one with
            // the same name.
            for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
                for (ScopeSource& src : scope->sources) {
                    if (!sameIgnoringAsciiCase(src.access, e.parts[0])) {
                        continue;
                    }
                    std::string column = e.parts[1];
                    if (src.columns) {
                        auto it = std::find_if(
                            src.columns->begin(), src.columns->end(),
                            [&](const auto& c) { return sameIgnoringAsciiCase(c, column); });
                        // Once the qualifier matches, the search ends here: a missing column is
                        // not looked for in an outer source of the same name. Access would prompt
                        // for such a name as a parameter.
                        if (it == src.columns->end()) {
                            problem("the parameter " + accessNameText(e) + " (" + src.access +
                                    " has no such column)");
                            return "NULL";
                        }
                        column = *it;
                    }
                    // A correlated reference to an outer table, or a use in WHERE, does not put
                    // that table's column into the list and so must not count for DISTINCTROW.
                    if (scope == scopes_.rbegin() && selectList_) {
                        src.referenced = true;
                    }
                    lastResolvedColumn_ = column;
                    lastResolvedSource_ = src.access;
                    return ident(src.mysql) + "." + ident(column);
                }
            }
            problem("the parameter " + accessNameText(e));
            return "NULL";
        }
        const std::string& column = e.parts[0];
        // Remembers that some source could own the name. The search still goes on, as a known
        // column or an alias found later is a firmer answer.
        bool unknownColumns = false;
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            for (ScopeSource& src : scope->sources) {
                if (!src.columns) {
                    unknownColumns = true;
                    continue;
                }
                auto it =
                    std::find_if(src.columns->begin(), src.columns->end(),
                                 [&](const auto& c) { return sameIgnoringAsciiCase(c, column); });
                if (it != src.columns->end()) {
                    if (scope == scopes_.rbegin() && selectList_) {
                        src.referenced = true;
                    }
                    lastResolvedColumn_ = *it;
                    lastResolvedSource_ = src.access;
                    // An unqualified name stays unqualified, in the spelling of its source.
                    return ident(*it);
                }
            }
            for (const std::string& alias : scope->aliases) {
                if (sameIgnoringAsciiCase(alias, column)) {
                    // Sources are tried before the aliases of the same scope, so a real column
                    // wins over an alias of that name. Access lets one expression use the alias of
                    // another; MySQL does not, hence the problem.
                    if (!inOrderBy_) {
                        problem("the column alias " + column + " used inside another expression");
                    }
                    orderUsesAlias_ = orderUsesAlias_ || inOrderBy_;
                    return ident(alias);
                }
            }
        }
        if (unknownColumns) {
            // Some source has unknown columns and may hold this one, so the name is passed on for
            // MySQL to resolve.
            return ident(column);
        }
        problem("the parameter [" + column + "]");
        return "NULL";
    }

    // What a column reference holds, found as name() finds the column; Unknown when not found.
    ValueKind columnKind(const Expr& e) const {
        // Kept separate from name() because it must have no side effects: it records no problem
        // and touches neither the `referenced` marks nor the last resolved column.
        if (e.bang || e.parts.empty() || e.parts.size() > 2) {
            return ValueKind::Unknown;
        }
        const std::string& column = e.parts.back();
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            for (const ScopeSource& src : scope->sources) {
                if (!src.columns ||
                    (e.parts.size() == 2 && !sameIgnoringAsciiCase(src.access, e.parts[0]))) {
                    continue;
                }
                for (size_t i = 0; i < src.columns->size(); ++i) {
                    if (sameIgnoringAsciiCase((*src.columns)[i], column)) {
                        return i < src.kinds.size() ? src.kinds[i] : ValueKind::Unknown;
                    }
                }
            }
        }
        return ValueKind::Unknown;
    }

    // What an expression yields, where that is plain from its form.
    ValueKind kindOf(const Expr& e) const {
        // Unknown is the cautious answer and raises no objection by itself. The callers act on the
        // kinds that are certain: concat() to refuse an operand, binary() to choose the text form
        // of an operator.
        switch (e.kind) {
            case Expr::Kind::String:
                return ValueKind::Text;
            case Expr::Kind::Number:
                // Digits alone make an integer: 42 is Integer, while 4.2 and 1E3 are Float.
                return e.text.find_first_not_of("0123456789") == std::string::npos
                           ? ValueKind::Integer
                           : ValueKind::Float;
            case Expr::Kind::Date:
                return ValueKind::DateTime;
            case Expr::Kind::Bool:
                return ValueKind::YesNo;
            case Expr::Kind::Name:
                return columnKind(e);
            case Expr::Kind::Paren:
                return kindOf(*e.args[0]);
            case Expr::Kind::Binary:
                if (e.text == "&") {
                    return ValueKind::Text;
                }
                // Integers stay integers under these three operators. A text on either side of +
                // makes it a joining of texts, and other mixtures are left Unknown.
                if (e.text == "+" || e.text == "-" || e.text == "*") {
                    ValueKind l = kindOf(*e.args[0]);
                    ValueKind r = kindOf(*e.args[1]);
                    if (l == ValueKind::Integer && r == ValueKind::Integer) {
                        return ValueKind::Integer;
                    }
                    if (e.text == "+" && (l == ValueKind::Text || r == ValueKind::Text)) {
                        return ValueKind::Text;
                    }
                }
                return ValueKind::Unknown;
            case Expr::Kind::Call: {
                std::string u = asciiUpperCase(e.text);
                // Access has twin functions such as Left and Left$; the suffix is dropped so that
                // both find the same entry.
                if (u.size() > 1 && u.back() == '$') {
                    u.pop_back();
                }
                static const std::set<std::string> text = {
                    "LEFT", "RIGHT", "MID", "UCASE", "LCASE", "TRIM", "LTRIM", "RTRIM", "FORMAT"};
                static const std::set<std::string> whole = {
                    "LEN", "INSTR", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "DATEDIFF"};
                static const std::set<std::string> dates = {"NOW", "DATE", "DATEADD"};
                if (text.count(u)) {
                    return ValueKind::Text;
                }
                if (whole.count(u)) {
                    return ValueKind::Integer;
                }
                if (dates.count(u)) {
                    return ValueKind::DateTime;
                }
                if (u == "CCUR") {
                    return ValueKind::Money;
                }
                return ValueKind::Unknown;
            }
            default:
                return ValueKind::Unknown;
        }
    }

    // ---- expressions ----

    std::string expr(const Expr& e) {
        // Writes one expression as MySQL text. A form that cannot be translated records a problem
        // and yields NULL, which keeps the surrounding text well formed and lets the walk continue
        // to further problems.
        switch (e.kind) {
            case Expr::Kind::Number:
                return e.text;
            case Expr::Kind::String:
                return stringLiteral(e.text);
            case Expr::Kind::Date: {
                auto d = dateLiteral(e.text);
                if (!d) {
                    problem("the date #" + e.text + "#");
                    return "NULL";
                }
                return *d;
            }
            case Expr::Kind::Bool:
                return e.boolValue ? "TRUE" : "FALSE";
            case Expr::Kind::Null:
                return "NULL";
            case Expr::Kind::Name:
                return name(e);
            case Expr::Kind::Star:
                if (e.parts.empty()) {
                    return "*";
                }
                return ident(e.parts.back()) + ".*";
            case Expr::Kind::Paren:
                // Parentheses of the query are nodes of the tree and come through here, so the
                // grouping the user wrote is kept.
                return "(" + expr(*e.args[0]) + ")";
            case Expr::Kind::Unary:
                // EXISTS holds its query in `select` and not in `args`, so it must be caught
                // before the other unary operators read args[0].
                if (e.text == "EXISTS") {
                    return "EXISTS (" + subquery(*e.select) + ")";
                }
                if (e.text == "NOT") {
                    return "NOT " + expr(*e.args[0]);
                }
                return e.text + expr(*e.args[0]);
            case Expr::Kind::Binary:
                return binary(e);
            case Expr::Kind::Between:
                return expr(*e.args[0]) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") +
                       expr(*e.args[1]) + " AND " + expr(*e.args[2]);
            case Expr::Kind::In: {
                std::string s = expr(*e.args[0]) + (e.negated ? " NOT IN (" : " IN (");
                if (e.select) {
                    return s + subquery(*e.select) + ")";
                }
                // The tested value is args[0], so the list starts at index 1.
                for (size_t i = 1; i < e.args.size(); ++i) {
                    s += (i > 1 ? ", " : "") + expr(*e.args[i]);
                }
                return s + ")";
            }
            case Expr::Kind::IsNull:
                return expr(*e.args[0]) + (e.negated ? " IS NOT NULL" : " IS NULL");
            case Expr::Kind::Like:
                return like(e);
            case Expr::Kind::Call:
                return call(e);
            case Expr::Kind::Subquery:
                return "(" + subquery(*e.select) + ")";
        }
        return {};
    }

    // Writes a nested SELECT and puts back the flags that describe the outer position, because
    // select() changes both.
    std::string subquery(const SelectStmt& s) {
        std::vector<std::string> names;
        bool saved = aggregateSeen_;
        bool inList = selectList_;
        // Cleared so that the FROM of the subquery, read before its own list, is not taken as part
        // of the outer select list.
        selectList_ = false;
        std::string sql = select(s, names);
        aggregateSeen_ = saved;  // an aggregate inside a subquery does not group the outer rows
        selectList_ = inList;
        return sql;
    }

    // Access's & joins texts, taking Null as empty, and is Null only when every part is.
    std::string concat(const Expr& e) {
        // A chain a & b & c is a tree of pairs. It is flattened so that one CONCAT covers it and
        // the Null test looks at all operands together.
        std::vector<const Expr*> operands;
        std::function<void(const Expr&)> flatten = [&](const Expr& x) {
            if (x.kind == Expr::Kind::Binary && x.text == "&") {
                flatten(*x.args[0]);
                flatten(*x.args[1]);
            } else {
                operands.push_back(&x);
            }
        };
        flatten(e);
        // Operands whose text form would differ between Access and MySQL are refused. Kinds that
        // are unknown pass, as nothing certain can be said about them.
        for (const Expr* x : operands) {
            // A number written in the query reads the same in both.
            switch (x->kind == Expr::Kind::Number ? ValueKind::Integer : kindOf(*x)) {
                case ValueKind::DateTime:
                    problem("& with a date/time, which Access writes in the system's date format");
                    break;
                case ValueKind::YesNo:
                    problem("& with a yes/no value, which MySQL writes as 1 or 0");
                    break;
                case ValueKind::Money:
                    problem(
                        "& with a currency or decimal value, which MySQL writes with all its "
                        "decimals");
                    break;
                case ValueKind::Float:
                    problem("& with a floating-point value, which MySQL writes with other digits");
                    break;
                default:
                    break;
            }
        }
        // A literal can never be Null, so a chain containing one is never Null either and needs no
        // outer test.
        bool literal = false;
        std::string parts, all;
        for (const Expr* x : operands) {
            std::string s = expr(*x);
            all += (all.empty() ? "" : ", ") + s;
            if (x->kind == Expr::Kind::String || x->kind == Expr::Kind::Number) {
                literal = true;
                parts += (parts.empty() ? "" : ", ") + s;
            } else {
                // CONCAT gives NULL as soon as one argument is NULL, whereas & reads Null as
                // empty; IFNULL bridges that.
                parts += (parts.empty() ? "" : ", ") + ("IFNULL(" + s + ", '')");
            }
        }
        if (literal) {
            // For example, first & " " & last becomes CONCAT(IFNULL(`first`, ''), ' ',
            // IFNULL(`last`, '')).
            return "CONCAT(" + parts + ")";
        }
        // COALESCE is NULL only when each operand is, which is exactly when & gives Null. Every
        // operand's text therefore appears twice in the result.
        return "IF(COALESCE(" + all + ") IS NULL, NULL, CONCAT(" + parts + "))";
    }

    static bool textLiteral(const Expr& e) {
        // A text that reads as a number is left out because, against a column of unknown kind, the
        // comparison might be numeric. binary() accepts it when the other side is known to be
        // text.
        return e.kind == Expr::Kind::String && !looksNumeric(e.text);
    }

    // A text pattern for LIKE that matches exactly the literal text.
    static std::string literalPattern(const std::string& text, bool& escaped) {
        // Puts ! before the two LIKE wildcards and before ! itself: 50% becomes 50!%. `escaped` is
        // only ever set here, never cleared, so a caller can build a pattern piece by piece and
        // learn at the end whether it needs an ESCAPE clause.
        std::string p;
        for (char c : text) {
            if (c == '%' || c == '_' || c == '!') {
                p += '!';
                escaped = true;
            }
            p += c;
        }
        return p;
    }

    // The order of the tests matters: operators without an equivalent and those that need
    // rewriting are taken out first, and what reaches the end is spelled alike in both languages.
    std::string binary(const Expr& e) {
        const std::string& op = e.text;
        const Expr& l = *e.args[0];
        const Expr& r = *e.args[1];
        if (op == "&") {
            return concat(e);
        }
        if (op == "IMP" || op == "EQV") {
            problem("the operator " + op);
            return "NULL";
        }
        if (op == "\\" || op == "MOD") {
            problem(std::string("the operator ") + (op == "MOD" ? "Mod" : "\\") +
                    ", which rounds its operands first");
            return "NULL";
        }
        if (op == "^") {
            return "POW(" + expr(l) + ", " + expr(r) + ")";
        }
        // Joining with + gives Null when either side is Null, unlike &, and CONCAT does the same,
        // so no IFNULL is added.
        if (op == "+" && (kindOf(l) == ValueKind::Text || kindOf(r) == ValueKind::Text)) {
            return "CONCAT(" + expr(l) + ", " + expr(r) + ")";
        }
        if (op == "/") {
            // Access divides in floating point; MySQL would keep only a few decimals.
            return expr(l) + " / (" + expr(r) + " + 0E0)";
        }
        // Access compares texts without MySQL's padding of trailing blanks: LIKE with the text
        // as its pattern compares exactly, ignoring case as both do.
        // A numeric-looking text compared with a text column is a text comparison too.
        auto textTo = [&](const Expr& literal, const Expr& other) {
            // Tells whether `literal` is a text constant that makes this a text comparison against
            // `other`. "Rome" qualifies by itself; "12" only when the other side is known to hold
            // text.
            return literal.kind == Expr::Kind::String &&
                   (textLiteral(literal) || kindOf(other) == ValueKind::Text);
        };
        if ((op == "=" || op == "<>") && (textTo(r, l) || textTo(l, r))) {
            // The constant may stand on either side. It becomes the pattern, and the other operand
            // goes to the left of LIKE.
            const Expr& column = textTo(r, l) ? l : r;
            const Expr& text = textTo(r, l) ? r : l;
            bool escaped = false;
            std::string pattern = literalPattern(text.text, escaped);
            // city = "50%" becomes `city` LIKE '50!%' ESCAPE '!'. The clause is added only when a
            // character was escaped.
            return expr(column) + (op == "=" ? " LIKE " : " NOT LIKE ") + stringLiteral(pattern) +
                   (escaped ? " ESCAPE '!'" : "");
        }
        if (op == "AND" || op == "OR" || op == "XOR") {
            return expr(l) + " " + op + " " + expr(r);
        }
        return expr(l) + " " + op + " " + expr(r);
    }

    std::string like(const Expr& e) {
        const Expr& pattern = *e.args[1];
        // The wildcards are rewritten here, during translation, so the pattern must be a constant;
        // one computed for each row cannot be converted.
        if (e.text != "LIKE" || pattern.kind != Expr::Kind::String) {
            problem(e.text == "LIKE" ? "Like with a pattern that is not a literal text" : "ALike");
            return "NULL";
        }
        std::string p;
        bool escaped = false;
        const std::string& a = pattern.text;
        // Converts one character at a time. Characters that are ordinary in Access but wildcards
        // in MySQL get escaped: "10%*" becomes "10!%%" with ESCAPE '!'.
        for (size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c == '*') {
                p += '%';
            } else if (c == '?') {
                p += '_';
            } else if (c == '#') {
                problem("the Like wildcard # (a digit)");
                return "NULL";
            } else if (c == '[') {
                // [x] is the character x itself; lists and ranges have no LIKE form.
                if (i + 2 < a.size() && a[i + 2] == ']' && a[i + 1] != '!') {
                    p += literalPattern(std::string(1, a[i + 1]), escaped);
                    // Skips the character and its closing bracket together with the loop's own
                    // step, so "[*]" yields a plain *.
                    i += 2;
                } else {
                    problem("a Like character list [...]");
                    return "NULL";
                }
            } else {
                p += literalPattern(std::string(1, c), escaped);
            }
        }
        return expr(*e.args[0]) + (e.negated ? " NOT LIKE " : " LIKE ") + stringLiteral(p) +
               (escaped ? " ESCAPE '!'" : "");
    }

    std::string args(const Expr& e, size_t from = 0) {
        std::string out;
        for (size_t i = from; i < e.args.size(); ++i) {
            out += (i > from ? ", " : "") + expr(*e.args[i]);
        }
        return out;
    }

    // Tries the function families in order: domain aggregates, aggregates, functions with a direct
    // counterpart, then the ones that need rewriting. A name or argument count that none of them
    // takes falls through to the refusal at the end.
    std::string call(const Expr& e) {
        std::string u = asciiUpperCase(e.text);
        if (u.size() > 1 && u.back() == '$') {
            u.pop_back();
        }
        const size_t n = e.args.size();
        auto unsupported = [&](const std::string& why) {
            problem(why);
            return std::string("NULL");
        };
        if (domainAggregate(u)) {
            return unsupported("the domain aggregate " + e.text);
        }
        if (aggregateName(u)) {
            // Set before the support check, so even an aggregate that is refused marks the rows as
            // grouped and causes no extra DISTINCTROW problem.
            aggregateSeen_ = true;
            static const std::map<std::string, const char*> names = {
                {"SUM", "SUM"},           {"AVG", "AVG"},      {"COUNT", "COUNT"},
                {"MIN", "MIN"},           {"MAX", "MAX"},      {"STDEV", "STDDEV_SAMP"},
                {"STDEVP", "STDDEV_POP"}, {"VAR", "VAR_SAMP"}, {"VARP", "VAR_POP"}};
            auto it = names.find(u);
            // FIRST and LAST have no entry in the table and end here, as does an aggregate without
            // exactly one argument. Count(*) passes, its star being the one argument.
            if (it == names.end() || n != 1) {
                return unsupported("the aggregate " + e.text);
            }
            return std::string(it->second) + "(" + args(e) + ")";
        }
        struct Simple {
            const char* mysql;
            size_t minArgs, maxArgs;
        };
        // Functions that take the same arguments in the same order in MySQL, with the least and
        // greatest count accepted. Anything with another argument order must be written out
        // separately below.
        static const std::map<std::string, Simple> simple = {
            {"LEFT", {"LEFT", 2, 2}},     {"RIGHT", {"RIGHT", 2, 2}},
            {"MID", {"SUBSTRING", 2, 3}}, {"LEN", {"CHAR_LENGTH", 1, 1}},
            {"UCASE", {"UPPER", 1, 1}},   {"LCASE", {"LOWER", 1, 1}},
            {"TRIM", {"TRIM", 1, 1}},     {"LTRIM", {"LTRIM", 1, 1}},
            {"RTRIM", {"RTRIM", 1, 1}},   {"YEAR", {"YEAR", 1, 1}},
            {"MONTH", {"MONTH", 1, 1}},   {"DAY", {"DAY", 1, 1}},
            {"HOUR", {"HOUR", 1, 1}},     {"MINUTE", {"MINUTE", 1, 1}},
            {"SECOND", {"SECOND", 1, 1}}, {"NOW", {"NOW", 0, 0}},
            {"DATE", {"CURDATE", 0, 0}},  {"IIF", {"IF", 3, 3}},
            {"ABS", {"ABS", 1, 1}},       {"SQR", {"SQRT", 1, 1}}};
        if (auto it = simple.find(u); it != simple.end()) {
            if (n < it->second.minArgs || n > it->second.maxArgs) {
                return unsupported(e.text + " with " + std::to_string(n) + " arguments");
            }
            return std::string(it->second.mysql) + "(" + args(e) + ")";
        }
        if (u == "NZ") {
            // With one argument Access picks an empty text or zero depending on the context, which
            // cannot be told from here.
            if (n != 2) {
                return unsupported("Nz without the value to use for Null");
            }
            return "IFNULL(" + args(e) + ")";
        }
        // Conditions and values come in pairs, so an odd count is not taken here and ends as
        // unsupported.
        if (u == "SWITCH" && n >= 2 && n % 2 == 0) {
            // The first true condition gives its value; none gives Null, as CASE without ELSE.
            std::string s = "CASE";
            for (size_t i = 0; i < n; i += 2) {
                s += " WHEN " + expr(*e.args[i]) + " THEN " + expr(*e.args[i + 1]);
            }
            return s + " END";
        }
        if (u == "ISNULL" && n == 1) {
            return "(" + expr(*e.args[0]) + " IS NULL)";
        }
        if (u == "INSTR" && (n == 2 || n == 3)) {
            // The optional start position comes first in InStr, so the two texts are counted from
            // the end. LOCATE wants the sought text first and the start last: InStr(3, t, "x")
            // becomes LOCATE('x', `t`, 3).
            const Expr& text = *e.args[n - 2];
            const Expr& sought = *e.args[n - 1];
            return "LOCATE(" + expr(sought) + ", " + expr(text) +
                   (n == 3 ? ", " + expr(*e.args[0]) : std::string()) + ")";
        }
        if (u == "CCUR" && n == 1) {
            // Currency keeps 4 decimals, rounding halves to even; MySQL's ROUND of a double
            // does the same.
            return "CAST(ROUND(" + expr(*e.args[0]) + ", 4) AS DECIMAL(19,4))";
        }
        // The pattern must be a literal to be converted here: Format(d, "yyyy-mm") becomes
        // DATE_FORMAT(`d`, '%Y-%m'). Format without a pattern, or with a computed one, falls to
        // the general refusal.
        if (u == "FORMAT" && n == 2 && e.args[1]->kind == Expr::Kind::String) {
            if (auto f = dateFormat(e.args[1]->text)) {
                return "DATE_FORMAT(" + expr(*e.args[0]) + ", " + stringLiteral(*f) + ")";
            }
            return unsupported("Format with the pattern \"" + e.args[1]->text + "\"");
        }
        if ((u == "DATEADD" || u == "DATEDIFF") && e.args[0]->kind == Expr::Kind::String) {
            const std::string interval = e.args[0]->text;
            const char* unit = intervalUnit(interval);
            if (!unit) {
                return unsupported(e.text + " with the interval \"" + interval + "\"");
            }
            // The date is the last argument in Access and the first in MySQL: DateAdd("m", 2, d)
            // becomes DATE_ADD(`d`, INTERVAL 2 MONTH).
            if (u == "DATEADD" && n == 3) {
                return "DATE_ADD(" + expr(*e.args[2]) + ", INTERVAL " + expr(*e.args[1]) + " " +
                       unit + ")";
            }
            // The optional arguments for the first day of the week and the first week of the year
            // are not taken; a call using them is refused below.
            if (u == "DATEDIFF" && n == 3) {
                return dateDiff(interval, expr(*e.args[1]), expr(*e.args[2]));
            }
        }
        return unsupported("the function " + e.text);
    }

    // Access's DateDiff counts the boundaries crossed between the two dates: a year boundary for
    // "yyyy" even when less than a year passed.
    std::string dateDiff(const std::string& interval, const std::string& a, const std::string& b) {
        // `a` and `b` are finished SQL texts, and the result is b minus a. From 2023-12-31 to
        // 2024-01-01 this gives 1.
        if (interval == "yyyy") {
            return "(YEAR(" + b + ") - YEAR(" + a + "))";
        }
        // From November 2023 to February 2024: 1 * 4 + 1 - 4 = 1 quarter boundary.
        if (interval == "q") {
            return "((YEAR(" + b + ") - YEAR(" + a + ")) * 4 + QUARTER(" + b + ") - QUARTER(" + a +
                   "))";
        }
        // From 2024-01-31 to 2024-02-01: 0 * 12 + 2 - 1 = 1, although a single day passed.
        if (interval == "m") {
            return "((YEAR(" + b + ") - YEAR(" + a + ")) * 12 + MONTH(" + b + ") - MONTH(" + a +
                   "))";
        }
        if (interval == "d" || interval == "y") {
            // MySQL's DATEDIFF takes the later date first and ignores the time of day, so it
            // counts midnights crossed.
            return "DATEDIFF(" + b + ", " + a + ")";
        }
        if (interval == "h" || interval == "n") {
            // TIMESTAMPDIFF counts full units elapsed, so both times are first cut down to the
            // start of their hour or minute. From 10:59 to 11:01 it then compares 10:00 with 11:00
            // and gives 1, where the uncut times would give 0.
            const char* unit = interval == "h" ? "HOUR" : "MINUTE";
            const char* cut = interval == "h" ? "'%Y-%m-%d %H:00:00'" : "'%Y-%m-%d %H:%i:00'";
            return std::string("TIMESTAMPDIFF(") + unit + ", DATE_FORMAT(" + a + ", " + cut +
                   "), DATE_FORMAT(" + b + ", " + cut + "))";
        }
        if (interval == "s") {
            return "TIMESTAMPDIFF(SECOND, " + a + ", " + b + ")";
        }
        // "w" and "ww" get this far: intervalUnit() knows them for DateAdd, but counting weeks
        // between dates has no form here.
        problem("DateDiff with the interval \"" + interval + "\"");
        return "NULL";
    }

    // A reference to the caller's object, which must outlive the translator.
    const SourceLookup& lookup_;
    // The last element is the innermost SELECT. Each push is matched by a pop in the same
    // function, so the stack is balanced after every call.
    std::vector<Scope> scopes_;
    std::vector<std::string> problems_;
    // The column and source that the latest name() call settled on. They are valid only until the
    // next one, so select() reads them immediately after writing an item.
    std::string lastResolvedColumn_;
    std::string lastResolvedSource_;
    bool aggregateSeen_ = false;
    bool inOrderBy_ = false;
    bool selectList_ = false;  // while an item of the select list is written
    // Whether the ordering being written used an output name; orderList() clears it at the start
    // and hands it to its caller.
    bool orderUsesAlias_ = false;
};

// Declared ahead because the collecting functions call each other: a SELECT holds expressions, and
// an expression may hold a SELECT.
void collectSources(const SelectStmt& s, std::vector<std::string>& out);

// Follows both the nested query and the arguments, since x IN (SELECT ...) has the tested value in
// one and the query in the other.
void collectExpr(const Expr& e, std::vector<std::string>& out) {
    if (e.select) {
        collectSources(*e.select, out);
    }
    for (const ExprPtr& a : e.args) {
        collectExpr(*a, out);
    }
}

void collectFrom(const FromItem& f, std::vector<std::string>& out) {
    switch (f.kind) {
        case FromItem::Kind::Table:
            // The same table may occur several times, also in different letter case; the first
            // spelling met is the one kept. The comparison is linear, in line with the short lists
            // of a query.
            if (std::none_of(out.begin(), out.end(), [&](const std::string& n) {
                    return sameIgnoringAsciiCase(n, f.name);
                })) {
                out.push_back(f.name);
            }
            break;
        case FromItem::Kind::Derived:
            collectSources(*f.derived, out);
            break;
        case FromItem::Kind::Join:
            collectFrom(*f.left, out);
            collectFrom(*f.right, out);
            // A join condition is an expression too and may contain a subquery with tables of its
            // own.
            collectExpr(*f.on, out);
            break;
    }
}

void collectSources(const SelectStmt& s, std::vector<std::string>& out) {
    for (const FromPtr& f : s.from) {
        collectFrom(*f, out);
    }
    for (const SelectItem& i : s.items) {
        collectExpr(*i.expr, out);
    }
    if (s.where) {
        collectExpr(*s.where, out);
    }
    if (s.having) {
        collectExpr(*s.having, out);
    }
}

}  // namespace

// Uses a fresh Translator for each statement, so no problems or scopes carry over from an earlier
// one.
ViewTranslation translateToMySql(const Statement& statement, const SourceLookup& lookup) {
    return Translator(lookup).run(statement);
}

// Lists the tables and queries by the names the statement uses, not by alias, and needs no lookup.
// One list is shared by the parts of a union, so a source used in several of them appears once.
std::vector<std::string> sourcesOf(const Statement& statement) {
    std::vector<std::string> out;
    for (const SelectStmt& s : statement.parts) {
        collectSources(s, out);
    }
    return out;
}

}  // namespace velunder::access_sql
