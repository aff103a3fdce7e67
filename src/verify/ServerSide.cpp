/*
 * Turns a MySQL schema into data the comparison can use: first the list of tables with their
 * columns, then, table by table, a row count and one digest per planned column. The column facts
 * read from the catalogue come back in as PlannedColumn, where they pick the canonical SQL.
 * Digesting a table takes up to two queries, an aggregate one whose sums the server works out and
 * a streamed one whose values are digested here, and a Snapshot spans both. Both kinds of result
 * land in the same SideDigest by planned position, so the caller can't tell which way a column
 * went. All of it runs on the one connection passed in, one query after another.
 */
#include "verify/ServerSide.h"

#include <charconv>
#include <exception>

#include "common/AsciiCase.h"
#include "common/Exception.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::verify {

namespace {

// The text goes through the connection's own escaping before the closing quote is added, so a
// database name that holds a quote stays inside the literal.
std::string literal(mysql::Connection& c, const std::string& text) {
    std::string out = "'";
    c.appendEscaped(out, text);
    return out + "'";
}

// A SUM() as the server prints it: digits, or NULL when the column holds no value.
uint128 sumOf(const mysql::Field& f) {
    // There is no separate NULL check: a field without bytes skips the loop and gives 0, the value
    // a ColumnDigest on the file's side starts from.
    uint128 sum = 0;
    for (char ch : f.bytes()) {
        if (ch < '0' || ch > '9') {
            throw Exception("The server gave \"" + std::string(f.bytes()) +
                            "\" for a checksum sum");
        }
        // "407" builds up as 4, 40, 407. The sum of only two 32-bit checksums can already pass 32
        // bits, hence the wide type.
        sum = sum * 10 + static_cast<unsigned>(ch - '0');
    }
    return sum;
}

// The catalogue holds NULL for a scale or a precision that does not apply to the type; 0 is also
// what ServerColumn defaults to.
int numberOr0(const mysql::Field& f) {
    return f.isNull() ? 0 : static_cast<int>(f.asInteger());
}

// Ends the snapshot that keeps the table's passes consistent, also when a pass failed.
class Snapshot {
  public:
    explicit Snapshot(mysql::Connection& c) : c_(c) {
        // In MySQL this statement implicitly commits a transaction already open on the connection,
        // so callers must not hold one of their own here.
        c_.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
    }
    // Runs during unwinding too, where an exception leaving a destructor would end the program, so
    // a failed COMMIT is swallowed.
    ~Snapshot() {
        try {
            c_.execute("COMMIT");
        } catch (const std::exception&) {  // the connection is gone; nothing to end
        }
    }
    // A copy would send a second COMMIT for the same transaction.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

  private:
    mysql::Connection& c_;
};

}  // namespace

std::vector<ServerTable> readServerTables(mysql::Connection& connection,
                                          const std::string& database) {
    const std::string schema = literal(connection, database);
    mysql::ReadOnlyQuery q(connection);
    // Asked first because a missing database would otherwise look just like one without tables.
    q.setSql("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " + schema);
    q.open();
    if (q.field(0).asInteger() == 0) {
        throw Exception("The server has no database " + mysql::quoteIdentifier(database));
    }

    std::vector<ServerTable> tables;
    q.setSql("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = " + schema +
             " AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME");
    q.open();
    for (; !q.eof(); q.next()) {
        tables.push_back({q.field(0).asText(), {}});
    }
    // An invisible column (the key column added to a table without a primary key) is none of
    // the file's data, and SELECT * does not show it either.
    q.setSql(
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, NUMERIC_SCALE, DATETIME_PRECISION, "
        "CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        schema + " AND EXTRA NOT LIKE '%INVISIBLE%' ORDER BY TABLE_NAME, ORDINAL_POSITION");
    q.open();
    for (; !q.eof(); q.next()) {
        // The COLUMNS catalogue lists the columns of views as well; their table name matches no
        // entry in `tables`, so those rows drop out here.
        const std::string table = q.field(0).asText();
        for (ServerTable& t : tables) {
            if (t.name == table) {
                ServerColumn c;
                c.name = q.field(1).asText();
                c.dataType = asciiLowerCase(q.field(2).asText());
                c.scale = numberOr0(q.field(3));
                c.fractionDigits = numberOr0(q.field(4));
                c.charset = q.field(5).asText();
                t.columns.push_back(std::move(c));
                break;
            }
        }
    }
    return tables;
}

// Only whether the statement runs matters; its result is not read. Any exception counts as "no",
// which merely sends every column down the streamed path.
bool serverHasCrc32c(mysql::Connection& connection) {
    try {
        mysql::ReadOnlyQuery q(connection);
        q.setSql("SELECT CRC32C('')");
        q.open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

SideDigest digestServerTable(mysql::Connection& connection, const std::string& database,
                             const std::string& table, const std::vector<PlannedColumn>& columns,
                             bool digestInSql) {
    const std::string from =
        " FROM " + mysql::quoteIdentifier(database) + "." + mysql::quoteIdentifier(table);
    SideDigest d;
    d.columns.resize(columns.size());
    // Both lists hold positions in `columns`. With an int, a double and a varchar and digestInSql
    // on, inSql is {0, 2} and streamed is {1}; with it off, inSql is empty and streamed is {0, 1,
    // 2}.
    std::vector<std::size_t> inSql, streamed;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        (digestInSql && columns[i].valueClass != ValueClass::Floating ? inSql : streamed)
            .push_back(i);
    }
    // Declared before the query so that it is destroyed after it: MySQL takes no new command while
    // a streamed result is still being read, and COMMIT is one.
    Snapshot snapshot(connection);
    mysql::ReadOnlyQuery q(connection);

    // Also runs when there are no columns at all, since COUNT(*) is then the one source of the row
    // count.
    if (!inSql.empty() || streamed.empty()) {
        std::string sql = "SELECT COUNT(*)";
        for (std::size_t i : inSql) {
            // The expression is NULL for a NULL value, and COUNT and SUM both skip NULL, just as
            // the streamed loop below does.
            const std::string e = canonicalSql(columns[i].valueClass, columns[i].column);
            sql += ", COUNT(" + e + "), SUM(CRC32(" + e + ")), SUM(CRC32C(" + e + "))";
        }
        q.setSql(sql + from);
        q.open();
        d.rows = static_cast<std::uint64_t>(q.field(0).asInteger());
        for (std::size_t k = 0; k < inSql.size(); ++k) {
            ColumnDigest& c = d.columns[inSql[k]];
            // Field 0 is COUNT(*), then come three fields per column: for k = 1 they are 4, 5 and
            // 6.
            c.values = static_cast<std::uint64_t>(q.field(1 + 3 * k).asInteger());
            c.crc32Sum = sumOf(q.field(2 + 3 * k));
            c.crc32cSum = sumOf(q.field(3 + 3 * k));
        }
        q.close();
    }
    if (streamed.empty()) {
        return d;
    }

    std::string sql = "SELECT ";
    for (std::size_t k = 0; k < streamed.size(); ++k) {
        const PlannedColumn& c = columns[streamed[k]];
        sql += (k ? ", " : "") + canonicalSql(c.valueClass, c.column);
    }
    q.setFetchMode(mysql::FetchMode::Streaming);
    q.setSql(sql + from);
    q.open();
    std::uint64_t rows = 0;
    std::string text;
    for (; !q.eof(); q.next()) {
        ++rows;
        for (std::size_t k = 0; k < streamed.size(); ++k) {
            const mysql::Field f = q.field(k);
            // A NULL adds to the row count but not to the column's digest.
            if (f.isNull()) {
                continue;
            }
            ColumnDigest& c = d.columns[streamed[k]];
            // Here the server has already written the canonical text, so its bytes are digested as
            // they are.
            if (columns[streamed[k]].valueClass != ValueClass::Floating) {
                c.add(f.bytes());
                continue;
            }
            const std::string_view b = f.bytes();
            double v = 0;
            auto r = std::from_chars(b.data(), b.data() + b.size(), v);
            // The whole field must be a number: for "1.5x" the parse succeeds but stops at the x,
            // and that is refused too.
            if (r.ec != std::errc() || r.ptr != b.data() + b.size()) {
                throw Exception("The server gave \"" + std::string(b) + "\" for a number in " +
                                mysql::quoteIdentifier(columns[streamed[k]].column.name));
            }
            text.clear();
            appendFloating(text, v);
            c.add(text);
        }
    }
    // Otherwise COUNT(*) from the first query has already filled it.
    if (inSql.empty()) {
        d.rows = rows;
    }
    return d;
}

}  // namespace velunder::verify
