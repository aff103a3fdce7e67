// Saved queries rebuilt as Access shows them: every query of nwind.mdb (checked against
// mdb-queries where it prints the same clause), and each kind of query from rows as Access 2007
// stores them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>

#include "ShellCommand.h"
#include "TestEnv.h"
#include "access_sql/AccessSqlText.h"
#include "access_sql/QueryError.h"
#include "access_sql/QueryModel.h"
#include "jet/database/SavedQuery.h"

namespace velunder::access_sql {
namespace {

// Expected statements in the tests are written with a bare \n, while the SQL under test breaks its
// lines with \r\n, so this puts a \r before each \n. It does not look for a \r that is already
// there: "a\r\n" would come out with two, so pass it text with bare \n only.
std::string crlf(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Runs the stored queries through readQueryModel and accessSql and keys them by query name, the
// kind's name first in the pair and the SQL second. Nothing is caught here, so one query that
// cannot be read fails the whole calling test. Two queries of one name would share an entry, which
// the count of 22 in the first test would show.
std::map<std::string, std::pair<std::string, std::string>> nwindQueries(
    const std::filesystem::path& corpus) {
    jet::Database db = jet::Database::open((corpus / "jet3/nwind.mdb").string());
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const jet::SavedQuery& q : jet::readSavedQueries(db)) {
        QueryModel m = readQueryModel(q);
        out[q.name] = {queryKindName(m.kind), accessSql(m)};
    }
    return out;
}

TEST(SavedQuery, NwindQueriesAsAccessShowsThem) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    auto queries = nwindQueries(corpus);
    // The count has to hold before the lookups below: operator[] on a missing name adds an empty
    // entry, and for Invoices find would then give npos, on which substr throws.
    ASSERT_EQ(queries.size(), 22u);
    for (const auto& [name, q] : queries) {
        const char* expected = name == "Customers and Suppliers by City" ? "union"
                               : name == "Quarterly Orders by Product"   ? "crosstab"
                                                                         : "select";
        EXPECT_EQ(q.first, expected) << name;
    }
    // Joins nested as Access nests them, aliases, DISTINCTROW with TOP, parameters of a form,
    // a union with its ORDER BY, and a crosstab.
    EXPECT_EQ(queries["Invoices"].second.substr(queries["Invoices"].second.find("\r\nFROM")),
              crlf("\nFROM Shippers INNER JOIN (Products INNER JOIN ((Employees INNER JOIN "
                   "(Customers INNER JOIN Orders ON Customers.CustomerID = Orders.CustomerID) ON "
                   "Employees.EmployeeID = Orders.EmployeeID) INNER JOIN [Order Details] ON "
                   "Orders.OrderID = [Order Details].OrderID) ON Products.ProductID = [Order "
                   "Details].ProductID) ON Shippers.ShipperID = Orders.ShipVia;"));
    EXPECT_EQ(queries["Ten Most Expensive Products"].second,
              crlf("SELECT DISTINCTROW TOP 10 Products.ProductName AS TenMostExpensiveProducts, "
                   "Products.UnitPrice\nFROM Products\nORDER BY Products.UnitPrice DESC;"));
    // With an alias on the table, the columns carry the alias and not the table's name, in WHERE
    // and ORDER BY as well.
    EXPECT_EQ(queries["Current Product List"].second,
              crlf("SELECT [Product List].ProductID, [Product List].ProductName\n"
                   "FROM Products AS [Product List]\n"
                   "WHERE ((([Product List].Discontinued)=No))\n"
                   "ORDER BY [Product List].ProductName;"));
    // Only the first line is compared. The cut falls before the \n, so the \r of the line break
    // stays and the expected text ends in \r.
    EXPECT_EQ(queries["Sales by Year"].second.substr(0, queries["Sales by Year"].second.find('\n')),
              "PARAMETERS [Forms]![Sales by Year Dialog]![BeginningDate] DateTime, "
              "[Forms]![Sales by Year Dialog]![EndingDate] DateTime;\r");
    // The line break right after the alias shows that this is the last column listed.
    EXPECT_NE(queries["Sales by Year"].second.find("Format([ShippedDate],\"yyyy\") AS [Year]\r\n"),
              std::string::npos);
    // The text of a union part is kept as it is, down to the space after [Relationship] at the end
    // of the first line.
    EXPECT_EQ(queries["Customers and Suppliers by City"].second,
              crlf("SELECT City, CompanyName, ContactName, \"Customers\" AS [Relationship] \n"
                   "FROM Customers\nUNION SELECT City, CompanyName, ContactName, \"Suppliers\"\n"
                   "FROM Suppliers\nORDER BY City, CompanyName;"));
    // A crosstab wraps a select: TRANSFORM with the value comes before it, PIVOT after its GROUP
    // BY, and the In list fixes the column headings and their order.
    EXPECT_EQ(
        queries["Quarterly Orders by Product"].second,
        crlf("TRANSFORM Sum(CCur([Order Details].[UnitPrice]*[Quantity]*(1-[Discount])/100)"
             "*100) AS ProductAmount\n"
             "SELECT DISTINCTROW Products.ProductName, Orders.CustomerID, Year([OrderDate]) "
             "AS OrderYear\n"
             "FROM Products INNER JOIN (Orders INNER JOIN [Order Details] ON Orders.OrderID = "
             "[Order Details].OrderID) ON Products.ProductID = [Order Details].ProductID\n"
             "WHERE (((Orders.OrderDate) Between #1/1/95# And #12/31/95#))\n"
             "GROUP BY Products.ProductName, Orders.CustomerID, Year([OrderDate])\n"
             "PIVOT \"Qtr \" & DatePart(\"q\",[OrderDate],1,0) In (\"Qtr 1\",\"Qtr 2\","
             "\"Qtr 3\",\"Qtr 4\");"));
}

// mdb-queries leaves out joins, aliases, GROUP BY and unions, but where it prints a WHERE clause
// it must be ours.
TEST(SavedQuery, NwindWhereClausesAgreeWithMdbQueries) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    // The shell's command -v prints nothing for a tool it cannot find, so empty output means there
    // is nothing to compare with.
    if (test::runCommand("command -v mdb-queries").out.empty()) {
        GTEST_SKIP() << "mdb-queries is not installed";
    }
    const std::string file = (corpus / "jet3/nwind.mdb").string();
    int compared = 0;
    for (const auto& [name, q] : nwindQueries(corpus)) {
        // Query names hold spaces, so both arguments are quoted for the shell. The tool's stderr
        // is dropped to keep its complaints out of the SQL.
        std::string theirs = test::runCommand("mdb-queries " + test::shellQuote(file) + " " +
                                              test::shellQuote(name) + " 2>/dev/null")
                                 .out;
        // A query for which no WHERE is printed is passed over, not failed; the count at the end
        // keeps this from hiding a change in the tool's output.
        size_t where = theirs.find(" WHERE ");
        if (where == std::string::npos) {
            continue;
        }
        // " WHERE " is 7 characters long, so where + 7 is the first character of the condition.
        std::string clause = theirs.substr(where + 7);
        // The clause ends at ORDER BY or at the end of the line, whichever comes first. A find
        // without a hit gives npos, the largest size_t, so std::min takes the other one, and with
        // neither found substr keeps the whole rest.
        clause = clause.substr(0, std::min(clause.find(" ORDER BY"), clause.find('\n')));
        // Trailing blanks have to go: our statement has a line break or the semicolon right after
        // the condition, so the search below would miss.
        while (!clause.empty() && clause.back() == ' ') {
            clause.pop_back();
        }
        // The leading \r\nWHERE ties the match to the start of our clause; what follows the
        // condition, such as ORDER BY, is left open.
        EXPECT_NE(q.second.find("\r\nWHERE " + clause), std::string::npos) << name;
        ++compared;
    }
    // Without this the test would pass even if the loop had skipped every query.
    EXPECT_EQ(compared, 9);
}

// Builds one stored row. An argument left out stays nullopt, which is a null column and not an
// empty string. Pass none or {} to step over a column, as row(3, none, none, none, 2) does to set
// only the flag.
jet::QueryRow row(int attribute, std::optional<std::string> name1 = {},
                  std::optional<std::string> name2 = {}, std::optional<std::string> expr = {},
                  std::optional<int> flag = {}) {
    jet::QueryRow r;
    r.attribute = attribute;
    r.name1 = std::move(name1);
    r.name2 = std::move(name2);
    r.expression = std::move(expr);
    r.flag = flag;
    return r;
}

// The rows of each kind of query as Access 2007 stored them (queryTestV2007.accdb), with the SQL
// Access shows for them.
TEST(SavedQuery, EveryKindFromItsRows) {
    const std::optional<std::string> none;
    struct Case {
        const char* name;
        // The object flags. The two selects without a type row have 0 and 3 here, and both must
        // still come out as a select.
        uint32_t flags;
        // What each attribute yields can be read off the expected SQL: 1 the kind with its target,
        // 2 a parameter, 3 options such as DISTINCT or TOP, 4 the outside database, 5 a source
        // table or a union part, 6 a column, 7 a join, 8 WHERE, 9 GROUP BY, 10 HAVING, 11 ORDER
        // BY.
        std::vector<jet::QueryRow> rows;
        const char* kind;
        // Written with a bare \n; the loop passes it through crlf before comparing.
        const char* sql;
    };
    // In SelectQuery two join rows link Table3 and Table2; they become one join with its
    // conditions tied by AND, the later row first. Join flag 1 gives INNER JOIN and 2 LEFT JOIN.
    // In AppendValues the flag is 0x8000 - 0x10000 = -32768, which is 0x8000 as a signed 16-bit
    // number, and the statement takes VALUES instead of SELECT. PassthroughQuery states the length
    // 37 because the text is 36 characters and a closing NUL, which a plain literal would lose;
    // the NUL must not reach the SQL.
    const std::vector<Case> cases = {
        {"SelectQuery",
         0,
         {row(1, none, none, none, 1), row(3, none, none, none, 2), row(5, "Table1"),
          row(5, "Table2"), row(5, "Table3"), row(6, none, none, "Table1.*", 0),
          row(6, none, none, "Table2.col1", 0), row(6, none, none, "Table3.col3", 0),
          row(7, "Table1", "Table3", "Table1.col1 = Table3.col1", 2),
          row(7, "Table3", "Table2", "Table3.col1 = Table2.col1", 1),
          row(7, "Table3", "Table2", "Table3.col1 = Table2.col2", 1),
          row(8, none, none, "(((Table2.col2)=\"foo\"))"), row(11, none, none, "Table2.col1")},
         "select",
         "SELECT DISTINCT Table1.*, Table2.col1, Table3.col3\nFROM (Table1 LEFT JOIN Table3 ON "
         "Table1.col1 = Table3.col1) INNER JOIN Table2 ON (Table3.col1 = Table2.col2) AND "
         "(Table3.col1 = Table2.col1)\nWHERE (((Table2.col2)=\"foo\"))\nORDER BY Table2.col1;"},
        {"AppendQuery",
         64,
         {row(1, "Table3", none, none, 3), row(5, "Table1"), row(5, "Table2"),
          row(6, none, "col2", "[Table1].[col2]", 0), row(6, none, "col3", "[Table2].[col3]", 0),
          row(7, "Table1", "Table2", "[Table1].[col1]=[Table2].[col1]", 1)},
         "append",
         "INSERT INTO Table3 ( col2, col3 )\nSELECT [Table1].[col2], [Table2].[col3]\nFROM Table1 "
         "INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"},
        {"AppendValues",
         64,
         {row(1, "Table2", none, none, 3), row(6, none, "ID", "54", 0x8000 - 0x10000),
          row(6, none, "Field 3", "'hello'", 0x8000 - 0x10000)},
         "append",
         "INSERT INTO Table2 ( ID, [Field 3] )\nVALUES (54, 'hello');"},
        {"UpdateQuery",
         48,
         {row(1, none, none, none, 4), row(2, "User Name", none, none, 10),
          row(3, none, none, none, 0), row(5, "Table1"), row(6, none, "Table1.col1", "\"foo\"", 0),
          row(6, none, "[Table2].[col1]", "[User Name]", 0),
          row(8, none, none, "((([Table2].[col1]) Is Not Null))")},
         "update",
         "PARAMETERS [User Name] Text ( 255 );\nUPDATE Table1\nSET Table1.col1 = \"foo\", "
         "[Table2].[col1] = [User Name]\nWHERE ((([Table2].[col1]) Is Not Null));"},
        {"DeleteQuery",
         32,
         {row(1, none, none, none, 5), row(3, none, none, none, 0), row(5, "Table1"),
          row(6, none, none, "Table1.col1", 0), row(8, none, none, "(((Table1.col1)>\"blah\"))")},
         "delete",
         "DELETE Table1.col1\nFROM Table1\nWHERE (((Table1.col1)>\"blah\"));"},
        {"MakeTableQuery",
         80,
         {row(1, "Table4", none, none, 2), row(5, "Table2"),
          row(6, "MaxOfcol1", none, "Max(Table2.col1)", 0), row(6, none, none, "Table2.col2", 0),
          row(9, none, none, "Table2.col2", 0),
          row(10, none, none, "(((Max(Table2.col1))=\"buzz\"))")},
         "make-table",
         "SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2 INTO Table4\nFROM Table2\nGROUP BY "
         "Table2.col2\nHAVING (((Max(Table2.col1))=\"buzz\"));"},
        {"PassthroughQuery",
         112,
         {row(1, "ODBC;", none, std::string("ALTER TABLE Table4 DROP COLUMN col5;\0", 37), 8)},
         "pass-through",
         "ALTER TABLE Table4 DROP COLUMN col5;"},
        {"DataDefinitionQuery",
         96,
         {row(1, none, none, "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);", 7)},
         "data-definition",
         "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
        {"UnionAll",
         128,
         {row(1, none, none, none, 9), row(3, none, none, none, 1),
          row(5, none, "X7YZ_____1", "Select Table1.col1\r\nFROM Table1\r\n"),
          row(5, none, "X7YZ_____2", "Select Table3.col1 FROM Table3"), row(11, "D", none, "col1")},
         "union",
         "Select Table1.col1\nFROM Table1\nUNION ALL Select Table3.col1 FROM Table3\nORDER BY col1 "
         "DESC;"},
        // Access 2007 at times leaves the type row out (tests/fixtures/ASampleDatabase.accdb):
        // the object flags give the kind of a select.
        {"SelectWithoutTypeRow",
         0,
         {row(0, none, none, none, 0), row(255), row(5, "Asset Items"),
          row(6, none, none, "[Asset Items].[Owner]", 0),
          row(6, "SumOfCost", none, "Sum([Asset Items].[Cost])", 0),
          row(9, none, none, "[Asset Items].[Owner]", 0)},
         "select",
         "SELECT [Asset Items].[Owner], Sum([Asset Items].[Cost]) AS SumOfCost\nFROM [Asset "
         "Items]\nGROUP BY [Asset Items].[Owner];"},
        {"FormRecordSourceWithoutTypeRow",
         3,
         {row(0, none, none, none, 0), row(255), row(3, none, none, none, 9), row(5, "T")},
         "select",
         "SELECT DISTINCTROW *\nFROM T;"},
        {"TopPercentOwnerAccess",
         0,
         {row(1, none, none, none, 1), row(3, "5", none, none, 0x20 | 0x10 | 0x04),
          row(4, "other.mdb", none, "MS Access;"), row(5, "Table1", "T 1"),
          row(6, none, none, "[T 1].id", 0)},
         "select",
         "SELECT TOP 5 PERCENT [T 1].id\nFROM Table1 AS [T 1] IN 'other.mdb' [MS Access;]\nWITH "
         "OWNERACCESS OPTION;"},
    };
    for (const Case& c : cases) {
        // All cases fail on the same two lines, so the trace is what tells them apart.
        SCOPED_TRACE(c.name);
        jet::SavedQuery q{c.name, 1, c.flags, c.rows};
        QueryModel m = readQueryModel(q);
        // Both sides are C strings: EXPECT_STREQ compares their text, where EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(queryKindName(m.kind), c.kind);
        EXPECT_EQ(accessSql(m), crlf(c.sql));
    }
}

// Rows that cannot give a full statement must raise QueryError instead of yielding partial SQL,
// and the message must tell which query it was.
TEST(SavedQuery, RowsThatMakeNoStatementAreRefusedByName) {
    // What is wrong in each: a union without part rows, a parameter of type 99, a join with flag 5
    // where the cases above use 1 and 2, and two queries that lack the type row, which would hold
    // the target or the SQL text.
    std::vector<jet::SavedQuery> bad = {
        {"NoParts", 1, 128, {row(1, {}, {}, {}, 9), row(3, {}, {}, {}, 3)}},
        {"OddParameter", 1, 0, {row(1, {}, {}, {}, 1), row(2, "P", {}, {}, 99)}},
        {"OddJoin",
         1,
         0,
         {row(1, {}, {}, {}, 1), row(5, "A"), row(5, "B"), row(7, "A", "B", "x", 5)}},
        // An append keeps its target in the type row: without the row it has none.
        {"AppendWithoutType", 1, 64, {row(5, "A"), row(6, {}, "x", "A.x", 0)}},
        {"PassThroughWithoutType", 1, 112, {}},
    };
    for (const jet::SavedQuery& q : bad) {
        try {
            // Both steps stand inside the try, so the refusal may come from reading the rows or
            // from writing the SQL.
            accessSql(readQueryModel(q));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining queries are still tried. An exception of another type is not
            // caught here and ends the test.
            ADD_FAILURE() << q.name << " was accepted";
        } catch (const QueryError& e) {
            // The quotes are part of the search, so a longer name that merely contains this one
            // does not match.
            EXPECT_NE(std::string(e.what()).find("'" + q.name + "'"), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace velunder::access_sql
