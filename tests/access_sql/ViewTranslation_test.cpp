// MySQL views as Access saved queries: each construct with its Access form (read back from the
// rows the file would hold), and each construct without one left out with its reason.

#include <gtest/gtest.h>

#include "access_sql/AccessSqlText.h"
#include "access_sql/QueryModel.h"
#include "access_sql/ViewTranslation.h"

namespace velunder::access_sql {
namespace {

// Plays the database's catalogue for the translator: for each source its columns with their kind,
// whether a column may be Null (the bool), and last the primary key. The expected results hang on
// these facts, so a change to a column here can turn an exact form into a refusal or the other way
// round. A name not listed gives nullopt.
std::optional<ViewSource> lookup(const std::string& name) {
    using K = ColumnKind;
    if (name == "customer") {
        // customer_id is the key, so grouping by it settles first_name too. last_name may be Null
        // and first_name may not, which is why the CONCAT case tests only last_name. active is a
        // yes/no column: Access holds True as -1, so comparing it with 1 would not mean the same
        // there.
        return ViewSource{"customer",
                          {{"customer_id", K::Integer, false},
                           {"first_name", K::Text, false},
                           {"last_name", K::Text, true},
                           {"address_id", K::Integer, false},
                           {"active", K::YesNo, false},
                           {"created", K::DateTime, true}},
                          {"customer_id"}};
    }
    if (name == "address") {
        return ViewSource{"address",
                          {{"address_id", K::Integer, false},
                           {"city", K::Text, false},
                           {"postal_code", K::Text, true}},
                          {"address_id"}};
    }
    if (name == "payment") {
        // amount is an exact decimal, which is why dividing it by 3, averaging it, rounding it to
        // one place and putting it into CONCAT are all refused below. payment_id is the key that
        // settles ties when a LIMIT is ordered by amount.
        return ViewSource{"payment",
                          {{"payment_id", K::Integer, false},
                           {"customer_id", K::Integer, false},
                           {"amount", K::Decimal, false},
                           {"rate", K::Float, true},
                           {"paid", K::DateTime, false}},
                          {"payment_id"}};
    }
    if (name == "totals") {  // a view: no primary key
        // With an empty key there is nothing to settle a tie by, so ORDER BY with LIMIT over
        // totals is refused, while the same over payment is translated.
        return ViewSource{
            "totals", {{"customer_id", K::Integer, true}, {"total", K::Decimal, true}}, {}};
    }
    return std::nullopt;
}

// Each view is named v and belongs to the database shop. That makes shop the prefix that names
// lose, and a table qualified with another database, such as `other`.`t`, a reason to refuse.
TranslatedView translate(const std::string& sql) {
    return translateView("v", sql, "shop", lookup);
}

// The statement without its line breaks, to compare on one line.
std::string oneLine(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') {
            continue;
        }
        // With the \r dropped and the \n made a space, a line break \r\n leaves exactly one space,
        // and the expected strings are spaced that way.
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// A construct passes only if no problem is reported and the statement equals the expected one
// character for character, line breaks aside. Brackets and doubled parentheses are therefore part
// of what is checked.
TEST(ViewTranslation, EveryConstructHasItsExactForm) {
    struct Case {
        // Columns and tables come in backticks, and the columns of the outer select carry an alias
        // even where it only repeats the column's name.
        const char* mysql;
        // An alias that repeats the column's name is gone here: customer_id AS customer_id becomes
        // [customer].[customer_id], while first_name AS name keeps its AS.
        const char* access;
    };
    // Why some of these forms are equal: True is -1 in Access, so a truth value is negated to give
    // 1. first_name joins GROUP BY because the key allows one value per group, and Access wants
    // listed columns grouped or aggregated. TOP also returns rows that tie with the last one;
    // ordering by payment_id after amount leaves no ties, so LIMIT 3 is TOP 3. RANK gives tied
    // rows one number, so top_rank <= 10 is TOP 10 with no key added. CCur holds four decimals, as
    // round(..., 4) and decimal(19,4) do.
    const Case cases[] = {
        // Names lose their backticks and their database; a column keeps its own name.
        {"select `shop`.`customer`.`customer_id` AS `customer_id`,`shop`.`customer`.`first_name` "
         "AS `name` from `shop`.`customer`",
         "SELECT [customer].[customer_id], [customer].[first_name] AS [name] FROM customer;"},
        // Joins (nested, outer), aliases, WHERE, ORDER BY.
        {"select `c`.`customer_id` AS `customer_id`,`a`.`city` AS `city` from (`shop`.`customer` "
         "`c` left join `shop`.`address` `a` on(`c`.`address_id` = `a`.`address_id`)) where "
         "`c`.`customer_id` > 10 order by `a`.`city` desc",
         "SELECT [c].[customer_id], [a].[city] FROM customer AS c LEFT JOIN address AS a ON "
         "([c].[address_id] = [a].[address_id]) WHERE ([c].[customer_id] > 10) ORDER BY "
         "[a].[city] DESC;"},
        // CONCAT keeps MySQL's Null: only the parts that may be Null are tested.
        {"select concat(`shop`.`customer`.`first_name`,' ',`shop`.`customer`.`last_name`) AS `n` "
         "from `shop`.`customer`",
         "SELECT IIf([customer].[last_name] Is Null, Null, [customer].[first_name] & \" \" & "
         "[customer].[last_name]) AS n FROM customer;"},
        // IFNULL(x, '') inside CONCAT is what & does already (the export's form of &).
        {"select concat(ifnull(`shop`.`customer`.`last_name`,''),'!') AS `n` from "
         "`shop`.`customer`",
         "SELECT ([customer].[last_name] & \"!\") AS n FROM customer;"},
        // IF, IFNULL, COALESCE, CASE.
        {"select if(`shop`.`customer`.`customer_id` > 1,'a','b') AS `x`,"
         "ifnull(`shop`.`customer`.`last_name`,'?') AS `y`,"
         "coalesce(`shop`.`customer`.`last_name`,`shop`.`customer`.`first_name`,'-') AS `z`,"
         "case when `shop`.`customer`.`customer_id` < 5 then 'low' when "
         "`shop`.`customer`.`customer_id` < 9 then 'mid' else 'high' end AS `w` from "
         "`shop`.`customer`",
         "SELECT IIf(([customer].[customer_id] > 1), \"a\", \"b\") AS x, "
         "IIf([customer].[last_name] "
         "Is Null, \"?\", [customer].[last_name]) AS y, IIf([customer].[last_name] Is Null, "
         "IIf([customer].[first_name] Is Null, \"-\", [customer].[first_name]), "
         "[customer].[last_name]) AS z, Switch(([customer].[customer_id] < 5), \"low\", "
         "([customer].[customer_id] < 9), \"mid\", True, \"high\") AS w FROM customer;"},
        // Text, number and date functions.
        {"select ucase(`shop`.`customer`.`first_name`) AS "
         "`u`,substr(`shop`.`customer`.`first_name`,"
         "2,3) AS `m`,char_length(`shop`.`customer`.`first_name`) AS `l`,year(`shop`.`customer`."
         "`created`) AS `y`,floor(`shop`.`customer`.`customer_id` / 2e0) AS `f`,"
         "date_format(`shop`.`customer`.`created`,'%Y-%m') AS `ym` from `shop`.`customer`",
         "SELECT UCase([customer].[first_name]) AS u, Mid([customer].[first_name], 2, 3) AS m, "
         "Len([customer].[first_name]) AS l, Year([customer].[created]) AS y, "
         "Int(([customer].[customer_id] / 2e0)) AS f, Format([customer].[created], \"yyyy-mm\") AS "
         "ym FROM customer;"},
        // A truth value as a column is MySQL's 1 or 0.
        {"select `shop`.`customer`.`customer_id` = 1 AS `one` from `shop`.`customer`",
         "SELECT (-(([customer].[customer_id] = 1))) AS one FROM customer;"},
        // Aggregates, GROUP BY, HAVING; a column that the grouped key decides is grouped too.
        {"select `c`.`customer_id` AS `customer_id`,`c`.`first_name` AS `first_name`,"
         "sum(`p`.`amount`) AS `total`,count(0) AS `n` from (`shop`.`payment` `p` join "
         "`shop`.`customer` `c` on(`p`.`customer_id` = `c`.`customer_id`)) group by "
         "`c`.`customer_id` having sum(`p`.`amount`) > 10 order by sum(`p`.`amount`) desc",
         "SELECT [c].[customer_id], [c].[first_name], Sum([p].[amount]) AS total, Count(0) AS n "
         "FROM "
         "payment AS p INNER JOIN customer AS c ON ([p].[customer_id] = [c].[customer_id]) GROUP "
         "BY "
         "[c].[customer_id], [c].[first_name] HAVING (Sum([p].[amount]) > 10) ORDER BY "
         "Sum([p].[amount]) DESC;"},
        // DISTINCT; LIMIT without ORDER BY is TOP.
        {"select distinct `shop`.`address`.`city` AS `city` from `shop`.`address` limit 5",
         "SELECT DISTINCT TOP 5 [address].[city] FROM address;"},
        // LIMIT with ORDER BY: ordered further by the primary key, so TOP keeps no ties.
        {"select `shop`.`payment`.`payment_id` AS `payment_id` from `shop`.`payment` order by "
         "`shop`.`payment`.`amount` desc limit 3",
         "SELECT TOP 3 [payment].[payment_id] FROM payment ORDER BY [payment].[amount] DESC, "
         "[payment].[payment_id];"},
        // The export's ranked form of TOP n with its ties is TOP n again.
        {"select `top_rows`.`payment_id` AS `payment_id` from (select `shop`.`payment`."
         "`payment_id` AS `payment_id`,rank() over ( order by `shop`.`payment`.`amount` desc) AS "
         "`top_rank` from `shop`.`payment`) `top_rows` where `top_rows`.`top_rank` <= 10 order by "
         "`top_rows`.`top_rank`",
         "SELECT TOP 10 [payment].[payment_id] FROM payment ORDER BY [payment].[amount] DESC;"},
        // Subqueries in WHERE, a view as a source, dates, IN, BETWEEN, EXISTS.
        {"select `t`.`customer_id` AS `customer_id` from `shop`.`totals` `t` where `t`.`total` > "
         "(select sum(`shop`.`payment`.`amount`) from `shop`.`payment`) and `t`.`customer_id` in "
         "(1,2) and exists(select 1 from `shop`.`payment` where `shop`.`payment`.`paid` between "
         "DATE'2005-01-01' and TIMESTAMP'2005-12-31 12:30:00')",
         "SELECT [t].[customer_id] FROM totals AS t WHERE ((([t].[total] > (SELECT "
         "Sum([payment].[amount]) FROM payment)) And ([t].[customer_id] In (1, 2))) And (Exists "
         "(SELECT 1 FROM payment WHERE ([payment].[paid] Between #1/1/2005# And #12/31/2005 "
         "12:30:00#))));"},
        // The export's division by a double.
        {"select `shop`.`payment`.`amount` / (2 + 0E0) AS `half` from `shop`.`payment`",
         "SELECT ([payment].[amount] / 2) AS half FROM payment;"},
        {"select cast(round(`shop`.`payment`.`amount` * 3,4) as decimal(19,4)) * 100 AS `c` from "
         "`shop`.`payment`",
         "SELECT (CCur(([payment].[amount] * 3)) * 100) AS c FROM payment;"},
    };
    for (const Case& c : cases) {
        TranslatedView t = translate(c.mysql);
        // On failure this prints the translator's own reason. It does not stop the loop, so the
        // remaining cases still run, and the MySQL text marks the case since the cases have no
        // names.
        EXPECT_EQ(t.problem, "") << c.mysql;
        EXPECT_EQ(oneLine(t.accessSql), c.access) << c.mysql;
    }
}

// One union of three parts is translated twice, as UNION and as UNION ALL. Its ORDER BY belongs to
// the whole union: it names city, the first part's column, and comes after the last part in Access
// too.
TEST(ViewTranslation, UnionsKeepTheirKindAndOrder) {
    // Each %s is a plain mark that the loop replaces, not a printf format; the two stand where the
    // word all may follow union.
    const std::string parts =
        "(select `shop`.`address`.`city` AS `city` from `shop`.`address`) union%s (select "
        "`shop`.`customer`.`first_name` AS `first_name` from `shop`.`customer`) union%s (select "
        "'x' AS `x`) order by `city`";
    for (const bool all : {false, true}) {
        // A fresh copy for each round, since replacing uses up the marks.
        std::string sql = parts;
        // The blank belongs to the word, so without it the text reads "union (select" with a
        // single space.
        const char* word = all ? " all" : "";
        // find gives the first mark left, so this line fills the one after the first part and the
        // next line the one after the second. Both get the same word, because a union that mixes
        // the two kinds is refused, as the next test shows.
        sql.replace(sql.find("%s"), 2, word);
        sql.replace(sql.find("%s"), 2, word);
        TranslatedView t = translate(sql);
        // This check and the next are ASSERTs because *t.query is dereferenced right after them,
        // and a refused view has no query.
        ASSERT_EQ(t.problem, "") << sql;
        ASSERT_TRUE(t.query);
        // Reading the model back from the query shows that the kind and the ALL are held in its
        // rows, and not just in the SQL text.
        QueryModel m = readQueryModel(*t.query);
        EXPECT_EQ(m.kind, QueryKind::Union);
        EXPECT_EQ(m.unionAll, all);
        // The first literal is made a std::string because two C strings cannot be added with +.
        // The parentheses around each ?: keep it from taking in the rest of the sum.
        EXPECT_EQ(oneLine(t.accessSql),
                  std::string("SELECT [address].[city] FROM address UNION ") + (all ? "ALL " : "") +
                      "SELECT [customer].[first_name] FROM customer UNION " + (all ? "ALL " : "") +
                      "SELECT \"x\" AS x ORDER BY [city];");
        // The tables that the view reads, compared in order. The third part selects only 'x' and
        // adds none.
        EXPECT_EQ(t.reads, (std::vector<std::string>{"address", "customer"}));
    }
}

// A refused view must have no query and must say why. Both are checked, so giving up without a
// reason fails, and so does naming a reason while still returning a query.
TEST(ViewTranslation, WhatHasNoExactFormIsLeftOutWithItsReason) {
    struct Case {
        const char* mysql;
        // Only a piece of the problem text: it is looked up with find, so the words around it may
        // change without touching the cases.
        const char* reason;
    };
    // Why some of these have no exact form: limit 2,3 skips two rows, which TOP cannot do. ROUND
    // of the decimal 0.25 to one place is 0.3 in MySQL, but 0.2 in Access, which rounds halves to
    // even. Grouping by first_name, which is no key, leaves a group free to hold several cities,
    // so city has no single value to list. A union's model has one unionAll for all its parts, so
    // union all followed by union does not fit in it.
    const Case cases[] = {
        {"select group_concat(`shop`.`customer`.`first_name` separator ', ') AS `g` from "
         "`shop`.`customer`",
         "GROUP_CONCAT, which Access has no aggregate for"},
        {"select row_number() over ( order by `shop`.`customer`.`customer_id`) AS `r` from "
         "`shop`.`customer`",
         "the window function row_number"},
        {"select `shop`.`customer`.`customer_id` AS `customer_id` from `shop`.`customer` limit 2,3",
         "LIMIT with an offset"},
        {"select `t`.`customer_id` AS `customer_id` from `shop`.`totals` `t` order by `t`.`total` "
         "limit 3",
         "LIMIT with an ORDER BY that may tie, over t, which has no primary key"},
        {"select `shop`.`customer`.`customer_id` AS `customer_id` from `shop`.`customer` where "
         "`shop`.`customer`.`first_name` = 'Ann'",
         "a comparison of texts (=), which depends on MySQL's collation"},
        {"select `shop`.`customer`.`customer_id` AS `customer_id` from `shop`.`customer` where "
         "`shop`.`customer`.`first_name` like 'A%'",
         "LIKE, which matches by MySQL's collation"},
        {"select max(`shop`.`customer`.`first_name`) AS `m` from `shop`.`customer`",
         "max of texts"},
        {"select concat(`shop`.`payment`.`amount`,'') AS `a` from `shop`.`payment`",
         "CONCAT of a decimal value"},
        {"select `shop`.`payment`.`amount` / 3 AS `a` from `shop`.`payment`",
         "a division, which MySQL rounds"},
        {"select avg(`shop`.`payment`.`amount`) AS `a` from `shop`.`payment`",
         "AVG of exact numbers"},
        {"select round(`shop`.`payment`.`amount`,1) AS `a` from `shop`.`payment`",
         "ROUND, which Access rounds halves to even"},
        {"select `shop`.`customer`.`customer_id` AS `customer_id` from `shop`.`customer` where "
         "`shop`.`customer`.`active` = 1",
         "a comparison with a yes/no column"},
        {"select `a`.`city` AS `city`,count(0) AS `n` from (`shop`.`customer` `c` join "
         "`shop`.`address` `a` on(`c`.`address_id` = `a`.`address_id`)) group by `c`.`first_name`",
         "a column listed that is neither grouped nor aggregated"},
        {"select `x`.`a` AS `a` from (select 1 AS `a`) `x`", "a subquery in FROM"},
        {"select `other`.`t`.`a` AS `a` from `other`.`t`", "a table of another database"},
        {"select `shop`.`customer`.`customer_id` AS `a.b` from `shop`.`customer`",
         "the column name a.b is not a name Access allows"},
        {"select `shop`.`customer`.`created` + interval 1 day AS `d` from `shop`.`customer`",
         "INTERVAL arithmetic"},
        {"select 1 AS `a` union all select 2 AS `a` union select 3 AS `a`",
         "a UNION that mixes UNION and UNION ALL"},
        {"select `shop`.`customer`.`customer_id` AS `customer_id` from `shop`.`customer` where "
         "`shop`.`customer`.`first_name` regexp 'x'",
         "its definition could not be read: the operator regexp"},
        {"select sha1(`shop`.`customer`.`first_name`) AS `h` from `shop`.`customer`",
         "the function sha1, which has no exact Access form"},
    };
    for (const Case& c : cases) {
        TranslatedView t = translate(c.mysql);
        EXPECT_FALSE(t.query) << c.mysql;
        // An empty problem text fails here as well, since the reason is not found in it. The
        // message shows the problem beside the MySQL text, so a reworded reason can be told from a
        // wrong one.
        EXPECT_NE(t.problem.find(c.reason), std::string::npos) << c.mysql << "\n  " << t.problem;
    }
}

}  // namespace
}  // namespace velunder::access_sql
