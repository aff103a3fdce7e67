// Access SQL into the SELECT of a MySQL view: one case per construct, and the constructs that
// have no exact MySQL form left out by name.

#include <gtest/gtest.h>

#include "access_sql/MySqlTranslation.h"
#include "access_sql/QueryError.h"

namespace velunder::access_sql {
namespace {

// Two tables and a view, as the export knows them.
std::optional<SourceColumns> lookup(const std::string& name) {
    using K = ValueKind;
    // Folding the name to upper case lets a query spell a table as it likes, while the result
    // carries the one proper spelling. That is how [orders] in the first case below comes out as
    // `Orders`.
    std::string u;
    for (char c : name) {
        // std::toupper is undefined for negative values other than EOF, which a plain char can
        // hold for bytes above 127, hence the cast.
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (u == "ORDERS") {
        // The second and third lists run parallel: Amount is the fourth name and Money the fourth
        // kind. The kinds steer the expected output: a Text column is compared with LIKE,
        // OrderDate and Amount are refused as operands of &, and the Integer OrderID is accepted
        // there. Changing a kind here changes what many cases below must expect.
        return SourceColumns{"Orders",
                             {"OrderID", "Customer", "OrderDate", "Amount", "Note"},
                             {K::Integer, K::Text, K::DateTime, K::Money, K::Text}};
    }
    if (u == "ORDER LINES") {
        // Shares OrderID and Note with Orders, which gives the join cases names that are ambiguous
        // without their table, and has a blank in its own name, so it must be bracketed in Access
        // and in backticks in MySQL.
        return SourceColumns{"Order Lines",
                             {"OrderID", "Qty", "Price", "Note"},
                             {K::Integer, K::Integer, K::Money, K::Text}};
    }
    if (u == "BIG ORDERS") {
        // The view: its columns have names but no kinds, so the list of kinds may be empty and
        // need not match the names in length.
        return SourceColumns{"Big Orders", {"OrderID", "Total"}, {}};
    }
    // Leads to the problem "unknown table or query Archive" expected further down.
    return std::nullopt;
}

// Failures come out in two ways: SQL that cannot be parsed throws QueryError from the inner call,
// while SQL that parses but has no exact MySQL form returns normally with its reasons in
// `problems`.
ViewTranslation translate(const std::string& access) {
    return translateToMySql(parseAccessSql(access), lookup);
}

// Each case compares the complete SELECT as text, so a change in spacing, quoting, parentheses or
// aliases fails it even if MySQL would read both alike. No server is involved: the test shows what
// is written, not that MySQL accepts it. A new construct belongs here with its full expected text,
// or in the next test if it cannot be carried over exactly.
TEST(MySqlTranslation, EveryConstructHasItsExactForm) {
    struct Case {
        const char* access;
        // Every output column carries an alias, even where it equals the column's name, so the
        // view's column names are spelled out. An expression without a name gets Expr1000, counted
        // per SELECT and not by position: L.Qty*L.Price is the third column of its query and still
        // gets 1000, and the second half of the UNION starts at 1000 again. A UNION takes its
        // names from its first SELECT, so ORDER BY Kind works although the second half calls that
        // column Expr1000.
        const char* mysql;
    };
    // Some results are easier to check when traced. The pattern A*_?%[*] becomes A, then % for *,
    // !_ for the literal _, _ for ?, !% for the literal % and a bare * for [*], together A%!__!%*.
    // For TOP 3, amounts 9, 8, 7, 7, 5 get the ranks 1, 2, 3, 3, 5, so rank <= 3 keeps four rows
    // where LIMIT 3 would cut one of the tied ones. DateDiff counts from its first date to its
    // second, while MySQL's DATEDIFF subtracts its second from its first, so the two swap places;
    // InStr and LOCATE also order their arguments differently.
    const Case cases[] = {
        // Bracketed names to backticks, names resolved to the spelling MySQL has.
        {"SELECT [orders].[customer] FROM orders",
         "SELECT `Orders`.`Customer` AS `Customer` FROM `Orders`"},
        // A star expanded, so the view's columns are known.
        {"SELECT Orders.* FROM Orders",
         "SELECT `Orders`.`OrderID` AS `OrderID`, `Orders`.`Customer` AS `Customer`, "
         "`Orders`.`OrderDate` AS `OrderDate`, `Orders`.`Amount` AS `Amount`, `Orders`.`Note` AS "
         "`Note` FROM `Orders`"},
        // Same column names from two tables are told apart as Access does.
        {"SELECT O.Note, L.Note, L.Qty*L.Price FROM Orders AS O INNER JOIN [Order Lines] AS L ON "
         "O.OrderID = L.OrderID",
         "SELECT `O`.`Note` AS `O.Note`, `L`.`Note` AS `L.Note`, `L`.`Qty` * `L`.`Price` AS "
         "`Expr1000` FROM `Orders` AS `O` INNER JOIN `Order Lines` AS `L` ON `O`.`OrderID` = "
         "`L`.`OrderID`"},
        {"SELECT Orders.OrderID FROM (Orders LEFT JOIN [Order Lines] ON Orders.OrderID = [Order "
         "Lines].OrderID) RIGHT JOIN [Big Orders] ON Orders.OrderID = [Big Orders].OrderID",
         "SELECT `Orders`.`OrderID` AS `OrderID` FROM (`Orders` LEFT JOIN `Order Lines` ON "
         "`Orders`.`OrderID` = `Order Lines`.`OrderID`) RIGHT JOIN `Big Orders` ON "
         "`Orders`.`OrderID` = `Big Orders`.`OrderID`"},
        // & to CONCAT: Null counts as empty, and the whole is Null only when every part is.
        {"SELECT Customer & \" \" & Note AS Label FROM Orders",
         "SELECT CONCAT(IFNULL(`Customer`, ''), ' ', IFNULL(`Note`, '')) AS `Label` FROM `Orders`"},
        {"SELECT Customer & Note AS Label FROM Orders",
         "SELECT IF(COALESCE(`Customer`, `Note`) IS NULL, NULL, CONCAT(IFNULL(`Customer`, ''), "
         "IFNULL(`Note`, ''))) AS `Label` FROM `Orders`"},
        // + with a text joins texts (Null stays Null); / divides in floating point.
        {"SELECT Customer + 'x' AS A, Amount / 3 AS B FROM Orders",
         "SELECT CONCAT(`Customer`, 'x') AS `A`, `Amount` / (3 + 0E0) AS `B` FROM `Orders`"},
        // + of texts joins them; & of whole numbers is exact.
        {"SELECT Note + Customer AS A, OrderID & '/' & 1.5 AS B FROM Orders",
         "SELECT CONCAT(`Note`, `Customer`) AS `A`, CONCAT(IFNULL(`OrderID`, ''), '/', 1.5) AS "
         "`B` FROM `Orders`"},
        // A number written as text against a text column compares as text.
        {"SELECT OrderID FROM Orders WHERE Note = '7'",
         "SELECT `OrderID` AS `OrderID` FROM `Orders` WHERE `Note` LIKE '7'"},
        // Functions.
        {"SELECT IIf(Amount > 10, 'big', 'small') AS A, Nz(Note, '-') AS B, IsNull(Note) AS C, "
         "Left(Customer, 2) AS D, Right$(Customer, 2) AS E, Mid(Customer, 2, 3) AS F, "
         "Mid(Customer, 2) AS G, Len(Customer) AS H FROM Orders",
         "SELECT IF(`Amount` > 10, 'big', 'small') AS `A`, IFNULL(`Note`, '-') AS `B`, (`Note` IS "
         "NULL) AS `C`, LEFT(`Customer`, 2) AS `D`, RIGHT(`Customer`, 2) AS `E`, "
         "SUBSTRING(`Customer`, 2, 3) AS `F`, SUBSTRING(`Customer`, 2) AS `G`, "
         "CHAR_LENGTH(`Customer`) AS `H` FROM `Orders`"},
        {"SELECT Switch(Amount > 10, 'big', Amount > 5, 'mid', True, 'small') AS A, "
         "Switch(Amount > 10, 'big') AS B FROM Orders",
         "SELECT CASE WHEN `Amount` > 10 THEN 'big' WHEN `Amount` > 5 THEN 'mid' WHEN TRUE THEN "
         "'small' END AS `A`, CASE WHEN `Amount` > 10 THEN 'big' END AS `B` FROM `Orders`"},
        {"SELECT InStr(Customer, 'a') AS A, InStr(3, Customer, 'a') AS B, UCase(Customer) AS C, "
         "LCase(Customer) AS D, Trim(Note) AS E FROM Orders",
         "SELECT LOCATE('a', `Customer`) AS `A`, LOCATE('a', `Customer`, 3) AS `B`, "
         "UPPER(`Customer`) AS `C`, LOWER(`Customer`) AS `D`, TRIM(`Note`) AS `E` FROM `Orders`"},
        {"SELECT Format(OrderDate, 'yyyy-mm-dd hh:nn:ss') AS A, Year(OrderDate) AS Y, "
         "Month(OrderDate) AS M, Day(OrderDate) AS D, Date() AS T, Now() AS N FROM Orders",
         "SELECT DATE_FORMAT(`OrderDate`, '%Y-%m-%d %H:%i:%s') AS `A`, YEAR(`OrderDate`) AS `Y`, "
         "MONTH(`OrderDate`) AS `M`, DAY(`OrderDate`) AS `D`, CURDATE() AS `T`, NOW() AS `N` FROM "
         "`Orders`"},
        {"SELECT DateAdd('m', 1, OrderDate) AS A, DateDiff('yyyy', OrderDate, Now()) AS B, "
         "DateDiff('d', OrderDate, #1/2/2001#) AS C FROM Orders",
         "SELECT DATE_ADD(`OrderDate`, INTERVAL 1 MONTH) AS `A`, (YEAR(NOW()) - YEAR(`OrderDate`)) "
         "AS `B`, DATEDIFF(TIMESTAMP'2001-01-02 00:00:00', `OrderDate`) AS `C` FROM `Orders`"},
        // CCur rounds to 4 decimals, halves to even.
        {"SELECT CCur(Amount * 1.5) AS A FROM Orders",
         "SELECT CAST(ROUND(`Amount` * 1.5, 4) AS DECIMAL(19,4)) AS `A` FROM `Orders`"},
        // Date literals: US order, two-digit years 1930-2029, times with AM/PM.
        {"SELECT OrderID FROM Orders WHERE OrderDate Between #1/31/95# And #2029-12-31 1:05 PM#",
         "SELECT `OrderID` AS `OrderID` FROM `Orders` WHERE `OrderDate` BETWEEN "
         "TIMESTAMP'1995-01-31 00:00:00' AND TIMESTAMP'2029-12-31 13:05:00'"},
        // Like wildcards, with MySQL's own wildcards kept literal.
        {"SELECT OrderID FROM Orders WHERE Customer Like 'A*_?%[*]' AND Note Not Like '*x'",
         "SELECT `OrderID` AS `OrderID` FROM `Orders` WHERE `Customer` LIKE 'A%!__!%*' ESCAPE "
         "'!' AND `Note` NOT LIKE '%x'"},
        // Texts compare without MySQL's padding of trailing blanks; numbers as numbers.
        {"SELECT OrderID FROM Orders WHERE Customer = 'Bob' OR 'Al' <> Note OR OrderID = '7'",
         "SELECT `OrderID` AS `OrderID` FROM `Orders` WHERE `Customer` LIKE 'Bob' OR `Note` NOT "
         "LIKE 'Al' OR `OrderID` = '7'"},
        // True/False, Is Null, In, Not, a subquery, a text with a backslash.
        {"SELECT OrderID FROM Orders WHERE (Note Is Not Null Or Amount In (1, 2)) And Not "
         "Customer Is Null And Amount > (SELECT Avg(Total) FROM [Big Orders]) And True <> False "
         "And Note <> 'a\\b'",
         "SELECT `OrderID` AS `OrderID` FROM `Orders` WHERE (`Note` IS NOT NULL OR `Amount` IN (1, "
         "2)) AND NOT `Customer` IS NULL AND `Amount` > (SELECT AVG(`Total`) AS `Expr1000` FROM "
         "`Big Orders`) AND TRUE <> FALSE AND `Note` NOT LIKE _utf8mb4 X'615C62'"},
        // Grouping, DISTINCT, DISTINCTROW where it changes nothing, ORDER BY DESC.
        {"SELECT DISTINCTROW Customer, Sum(Amount) AS Total, Count(*) AS N FROM Orders INNER JOIN "
         "[Order Lines] ON Orders.OrderID = [Order Lines].OrderID GROUP BY Customer HAVING "
         "Sum(Amount) > 5 ORDER BY Sum(Amount) DESC",
         "SELECT `Customer` AS `Customer`, SUM(`Amount`) AS `Total`, COUNT(*) AS `N` FROM "
         "`Orders` INNER JOIN `Order Lines` ON `Orders`.`OrderID` = `Order Lines`.`OrderID` GROUP "
         "BY `Customer` HAVING SUM(`Amount`) > 5 ORDER BY SUM(`Amount`) DESC"},
        {"SELECT DISTINCT Customer FROM Orders WITH OWNERACCESS OPTION;",
         "SELECT DISTINCT `Customer` AS `Customer` FROM `Orders`"},
        // TOP n keeps the rows that tie with the n-th; without ORDER BY it is LIMIT.
        {"SELECT TOP 3 Customer, Amount FROM Orders ORDER BY Amount DESC",
         "SELECT `top_rows`.`Customer`, `top_rows`.`Amount` FROM (SELECT `Customer` AS `Customer`, "
         "`Amount` AS `Amount`, RANK() OVER (ORDER BY `Amount` DESC) AS `top_rank` FROM `Orders`) "
         "AS `top_rows` WHERE `top_rows`.`top_rank` <= 3 ORDER BY `top_rows`.`top_rank`"},
        {"SELECT TOP 2 Customer FROM Orders",
         "SELECT `Customer` AS `Customer` FROM `Orders` LIMIT 2"},
        // UNION and UNION ALL, ordered by the result's columns.
        {"SELECT Customer, 'o' AS Kind FROM Orders UNION ALL SELECT Note, \"l\" FROM [Order "
         "Lines] ORDER BY Kind, Customer",
         "(SELECT `Customer` AS `Customer`, 'o' AS `Kind` FROM `Orders`) UNION ALL (SELECT `Note` "
         "AS `Note`, 'l' AS `Expr1000` FROM `Order Lines`) ORDER BY `Kind`, `Customer`"},
        // A part's own TOP stays its own.
        {"SELECT TOP 1 Customer FROM Orders UNION SELECT Note FROM [Order Lines]",
         "(SELECT `Customer` AS `Customer` FROM `Orders` LIMIT 1) UNION (SELECT `Note` AS `Note` "
         "FROM `Order Lines`)"},
    };
    for (const Case& c : cases) {
        // Prints the Access SQL with any failure in this round, since the line number alone is the
        // same for all cases.
        SCOPED_TRACE(c.access);
        ViewTranslation t = translate(c.access);
        // Checked ahead of the text so that a construct that was refused shows its reason first.
        // Both checks are EXPECT, so one bad case does not hide the ones after it.
        EXPECT_EQ(t.problems, std::vector<std::string>{});
        EXPECT_EQ(t.select, c.mysql);
    }
}

// The counterpart of the test above: where MySQL would give a different answer, the translation
// must say so and not settle for something close. 5.5 Mod 3 is an example: Access rounds 5.5 to 6
// and gives 0, MySQL's % gives 2.5.
TEST(MySqlTranslation, WhatHasNoExactFormIsNamed) {
    struct Case {
        const char* access;
        // The full wording of the problem, including the name as the query or the function table
        // spells it; rewording a message in the translator means changing it here.
        const char* problem;
    };
    // Several of these are a small step away from a case that works. Nz(Note, '-') translates but
    // Nz(Note) does not; OrderID may be joined with & but Amount may not, because a decimal with
    // four places would read 1.5000 where Access writes 1.5. Twice + 1 fails because MySQL does
    // not let a select list use an alias defined in that same list, and two columns named X
    // because a view's column names must be unique. The long alias has 69 characters, five over
    // the limit.
    const Case cases[] = {
        {"PARAMETERS [Start] DateTime; SELECT OrderID FROM Orders WHERE OrderDate > [Start]",
         "parameters (PARAMETERS declaration)"},
        {"SELECT OrderID FROM Orders WHERE OrderDate > [Start Date]", "the parameter [Start Date]"},
        {"SELECT OrderID FROM Orders WHERE OrderID = [Forms]![Main]![ID]",
         "the reference [Forms]![Main]![ID] (a parameter or a form's control)"},
        {"TRANSFORM Sum(Amount) SELECT Customer FROM Orders GROUP BY Customer PIVOT Note",
         "crosstab (TRANSFORM ... PIVOT)"},
        {"SELECT DLookUp('Total', 'Big Orders') AS T FROM Orders", "the domain aggregate DLookUp"},
        {"SELECT MyVbaFunction(Amount) AS T FROM Orders", "the function MyVbaFunction"},
        {"SELECT Nz(Note) AS T FROM Orders", "Nz without the value to use for Null"},
        {"SELECT Customer & OrderDate AS T FROM Orders",
         "& with a date/time, which Access writes in the system's date format"},
        {"SELECT Note & Amount AS T FROM Orders",
         "& with a currency or decimal value, which MySQL writes with all its decimals"},
        {"SELECT Format(OrderDate, 'mmmm') AS T FROM Orders", "Format with the pattern \"mmmm\""},
        {"SELECT DateDiff('ww', OrderDate, Now()) AS T FROM Orders",
         "DateDiff with the interval \"ww\""},
        {"SELECT First(Amount) AS T FROM Orders", "the aggregate First"},
        {"SELECT Amount Mod 3 AS T FROM Orders",
         "the operator Mod, which rounds its operands first"},
        {"SELECT OrderID FROM Orders WHERE Note Like Customer",
         "Like with a pattern that is not a literal text"},
        {"SELECT OrderID FROM Orders WHERE Note Like '#*'", "the Like wildcard # (a digit)"},
        {"SELECT OrderID FROM Orders WHERE Note Like '[a-c]*'", "a Like character list [...]"},
        {"SELECT TOP 10 PERCENT OrderID FROM Orders ORDER BY Amount", "TOP 10 PERCENT"},
        {"SELECT DISTINCTROW Orders.Customer FROM Orders INNER JOIN [Order Lines] ON "
         "Orders.OrderID = [Order Lines].OrderID",
         "DISTINCTROW with columns from only some of its tables (Order Lines gives none)"},
        {"SELECT OrderID FROM Archive IN 'old.mdb'", "unknown table or query Archive"},
        {"SELECT Amount * 2 AS Twice, Twice + 1 AS More FROM Orders",
         "the column alias Twice used inside another expression"},
        {"SELECT Orders.Note AS X, Orders.Customer AS X FROM Orders", "two columns named X"},
        {"SELECT Amount AS "
         "[A name that is far longer than the sixty-four characters MySQL allows] FROM Orders",
         "the column name A name that is far longer than the sixty-four characters MySQL allows "
         "is longer than MySQL's 64 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        ViewTranslation t = translate(c.access);
        // Looks for the expected problem anywhere in the list, so a query may report others
        // besides it, but the text must match in full. On failure the message shows the SELECT if
        // nothing was reported, otherwise the first problem that was.
        EXPECT_NE(std::find(t.problems.begin(), t.problems.end(), c.problem), t.problems.end())
            << (t.problems.empty() ? t.select : t.problems.front());
    }
}

// Calls the parser directly, so neither the tables above nor the translation play a part. The
// inputs cover a missing column list, a bracket and a quote that are never closed, a WHERE without
// a condition and a statement that is no SELECT.
TEST(MySqlTranslation, UnreadableSqlSaysWhere) {
    for (const char* bad : {"SELECT FROM Orders", "SELECT [Orders FROM Orders",
                            "SELECT 'open FROM Orders", "SELECT a FROM Orders WHERE", "DELETE"}) {
        SCOPED_TRACE(bad);
        try {
            parseAccessSql(bad);
            // Reached only when the parser returns normally. An exception of another type passes
            // the catch below, and GoogleTest then reports the test as failed.
            ADD_FAILURE() << "accepted";
        } catch (const QueryError& e) {
            // Asks only that the message gives a position, not which one, so the rest of the
            // wording can change freely.
            EXPECT_NE(std::string(e.what()).find("at character"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace velunder::access_sql
