// MySQL views into Access files as saved queries, run as a user would run velunder-cli against
// the test server: views of joins, aggregates, CASE, text functions and a view over a view in
// each Access version, listed by mdb-queries, and run by MySQL again after to-mysql with the
// same rows as the original view; the views left out named in one message; sakila's views; and
// nwind through MySQL and back with its select queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "SakilaShape.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

using namespace velunder::test;

namespace {

namespace fs = std::filesystem;

// The status starts at -1, so an outcome that was never filled in can't pass for a run that ended
// with 0.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The process id in the name keeps test programs that run at the same time apart. An existing
// folder is no error for create_directories, so each caller may ask for the path anew.
fs::path scratchDir() {
    auto dir = fs::temp_directory_path() / ("velunder-views-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// Reads in binary so that no line ending is changed. A file that can't be opened gives an empty
// string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string q(const std::string& s) {
    return shellQuote(s);
}

// Runs the program through the shell and returns its two output streams apart: stdout comes back
// from run, stderr goes through a file. `args` is pasted into the command as it is, so callers
// must quote each value with q first. The login options are added here, after the command's own.
Outcome cli(const std::string& args, const ServerSettings& server) {
    // Each call writes the same file, and the shell's redirection empties it first. It is read
    // back before returning, so calls within one process must follow one another.
    const fs::path err = scratchDir() / "stderr";
    // The full name is needed: inside this function a plain cli would find the function itself,
    // not the helper that gives the program's path. The password travels in the environment of
    // this one command and is not among its arguments.
    auto r = run("MYSQL_PWD=" + q(server.password) + " " + velunder::test::cli() + " " + args +
                 " --host " + q(server.host) + " --port " + std::to_string(server.port) +
                 " --user " + q(server.user) + " 2>" + q(err.string()));
    return {r.status, r.out, slurp(err)};
}

// A value as text that reads the same on both sides: numbers without trailing zeros (a
// currency column shows four decimals), dates without a midnight time.
std::string normalised(std::string v) {
    // The point is required, so a whole number such as 100 doesn't match and keeps its zeros.
    static const std::regex number(R"(-?\d+\.\d*)");
    if (std::regex_match(v, number)) {
        // The matched point ends this loop at the latest, so the text can't run empty: 12.5000
        // becomes 12.5, and 30.00 becomes "30." here and 30 below.
        while (v.back() == '0') {
            v.pop_back();
        }
        if (v.back() == '.') {
            v.pop_back();
        }
    }
    // 19 characters is the length of "2020-03-01 00:00:00", and the first 10 are its date. A value
    // with any other time stays whole.
    if (v.size() == 19 && v.ends_with(" 00:00:00")) {
        v.resize(10);
    }
    return v;
}

// The rows of a view, each as its normalised fields joined by '|', sorted.
std::vector<std::string> rowsOf(ScratchDatabase& db, const std::string& view) {
    velunder::mysql::ReadOnlyQuery query(db.admin());
    query.setSql("SELECT * FROM " + db.quoted() + "." + velunder::mysql::quoteIdentifier(view));
    query.open();
    std::vector<std::string> rows;
    for (; !query.eof(); query.next()) {
        // Order 10 in v_orders reads "10|Ann|12.5". NULL is tested before the text is asked for
        // and gets a word of its own, so it differs from an empty string.
        std::string row;
        for (size_t i = 0; i < query.fieldCount(); ++i) {
            row += (i ? "|" : "") +
                   (query.field(i).isNull() ? "NULL" : normalised(query.field(i).asText()));
        }
        rows.push_back(row);
    }
    // The query sets no order, so two servers' answers are comparable only once sorted. The order
    // is that of text, not of numbers, and equal rows are all kept, so a row too many or too few
    // still shows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::set<std::string> words(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// The saved queries mdb-queries lists, one name a line.
std::set<std::string> listedQueries(const fs::path& file) {
    auto r = run("mdb-queries -L -1 " + q(file.string()));
    // An ASSERT can't be used in a function that returns a value, so a failed listing is recorded
    // here and the caller's comparison still runs.
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> names = lines(r.out);
    return {names.begin(), names.end()};
}

// USE lets the statements name tables without their database, and the setting stays on the admin
// connection afterwards. They run in the order given, so a view must come after the tables and
// views it reads.
void execute(ScratchDatabase& db, const std::vector<std::string>& statements) {
    db.admin().execute("USE " + db.quoted());
    for (const auto& s : statements) {
        db.admin().execute(s);
    }
}

// Runs a script by dropping the lines that start with "--" and cutting the rest at each semicolon
// that ends a line. Every statement must therefore end its line with one, and none may have such a
// line end inside it. A semicolon in the middle of a line doesn't cut.
void executeFile(ScratchDatabase& db, const std::string& path) {
    std::ifstream in(path);
    std::string script, line;
    while (std::getline(in, line)) {
        if (!line.starts_with("--")) {
            script += line + "\n";
        }
    }
    db.admin().execute("USE " + db.quoted());
    size_t start = 0;
    // The next piece starts two characters on, past both the semicolon and the newline.
    for (size_t end; (end = script.find(";\n", start)) != std::string::npos; start = end + 2) {
        const std::string statement = script.substr(start, end - start);
        // A piece of only blanks and newlines is skipped, since MySQL answers an empty statement
        // with an error.
        if (statement.find_first_not_of(" \n") != std::string::npos) {
            db.admin().execute(statement);
        }
    }
}

// Serves both as the exact list of saved queries expected in the Access file and as the views
// whose rows are compared after the way back. A view added to makeShop belongs here only if it
// becomes a query.
const std::vector<std::string> kTranslated = {"v_orders", "v_totals", "v_labels", "v_strings",
                                              "v_big",    "v_top",    "v_union"};

// The rows are chosen for their edges. Di has no order, so v_totals gives her a NULL total and a
// count of 0, and v_big drops her. Bob has no city and no date, which makes his label and year
// NULL. Two orders of 7.25 sit just outside v_orders' limit, and 30.00 and 19.99 are v_top's two
// rows without a tie.
void makeShop(ScratchDatabase& db) {
    execute(
        db,
        {
            "CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(30) NOT NULL, city "
            "VARCHAR(30), since DATE)",
            "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT NOT NULL, amount "
            "DECIMAL(10,2) NOT NULL, note VARCHAR(20))",
            "INSERT INTO customers VALUES (1, 'Ann', 'Oslo', '2020-03-01'), (2, 'Bob', NULL, "
            "NULL), "
            "(3, 'Cy', 'Rome', '2021-07-15'), (4, 'Di', 'Bern', '2022-01-01')",
            "INSERT INTO orders VALUES (10, 1, 12.50, 'gift'), (11, 1, 7.25, NULL), (12, 2, 30.00, "
            "'rush'), (13, 3, 7.25, NULL), (14, 3, 19.99, 'gift')",
            // Translated: joins, aggregates with a grouped key, CASE and its kin, text functions,
            // a view over a view, LIMIT, UNION.
            "CREATE VIEW v_orders AS SELECT o.id, c.name, o.amount FROM orders o JOIN customers c "
            "ON "
            "c.id = o.customer_id WHERE o.amount > 7.25",
            "CREATE VIEW v_totals AS SELECT c.id, c.name, SUM(o.amount) AS total, COUNT(o.id) AS n "
            "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id HAVING "
            "COUNT(o.id) >= 0",
            "CREATE VIEW v_labels AS SELECT id, CASE WHEN amount >= 20 THEN 'big' WHEN amount >= "
            "10 "
            "THEN 'mid' ELSE 'small' END AS size, IF(note IS NULL, 'none', note) AS n1, "
            "IFNULL(note, "
            "'-') AS n2, COALESCE(note, 'x') AS n3 FROM orders",
            "CREATE VIEW v_strings AS SELECT id, CONCAT(name, ' of ', city) AS label, UPPER(name) "
            "AS "
            "up, SUBSTRING(name, 1, 2) AS pre, CHAR_LENGTH(name) AS len, YEAR(since) AS y FROM "
            "customers",
            "CREATE VIEW v_big AS SELECT name, total FROM v_totals WHERE total > 10",
            "CREATE VIEW v_top AS SELECT id, amount FROM orders ORDER BY amount DESC LIMIT 2",
            "CREATE VIEW v_union AS SELECT id FROM customers UNION SELECT customer_id FROM orders",
            // Left out: no Access form, or no Access type for a column of its rows.
            "CREATE VIEW v_gc AS SELECT customer_id, GROUP_CONCAT(note) AS notes FROM orders GROUP "
            "BY customer_id",
            "CREATE VIEW v_offset AS SELECT id FROM orders ORDER BY id LIMIT 1, 2",
            "CREATE VIEW v_wide AS SELECT CAST(SUM(amount) AS DECIMAL(65,2)) AS s FROM orders",
        });
}

}  // namespace

// For each version the shop goes to an Access file, the file's queries and tables are listed, and
// the file goes into a second database whose views must give the same rows as the first.
TEST(ViewsToAccess, SavedQueriesReturnTheViewsRowsInEachVersion) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    makeShop(db);
    for (const std::string version : {"2000", "97", "2016"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file =
            scratchDir() / ("shop" + version + (version == "2016" ? ".accdb" : ".mdb"));
        // The name is the same for each run under this process id, so an old file must go first or
        // the check that the program made one could pass on it. A missing file is no error.
        fs::remove(file);
        Outcome r = cli("to-access --database " + q(db.name()) + " --out " + q(file.string()) +
                            " --access-version " + version,
                        server);
        ASSERT_TRUE(fs::exists(file)) << r.err;
        // v_wide's sum has no Access type: said, and the other tables still come.
        EXPECT_NE(r.err.find("Views not copied at all, as Access cannot hold their columns: "
                             "v_wide."),
                  std::string::npos)
            << r.err;
        // v_wide is named in both messages: its CAST rules out a saved query, and its column then
        // rules out a table of rows.
        EXPECT_NE(r.err.find("Views copied as tables of their rows, not as saved queries: v_gc: "
                             "GROUP_CONCAT, which Access has no aggregate for; v_offset: LIMIT "
                             "with an offset, which Access's TOP has not; v_wide: CAST(... AS "
                             "decimal(65,2))."),
                  std::string::npos)
            << r.err;
        // Compared as whole sets, so a missing query fails and so does one for a view that should
        // have been left out.
        EXPECT_EQ(listedQueries(file), words(kTranslated));
        auto tables = run("mdb-tables -1 " + q(file.string()));
        EXPECT_EQ(lines(tables.out),
                  (std::vector<std::string>{"customers", "orders", "v_gc", "v_offset"}));

        // Back into MySQL: each saved query is a view again, with the original's rows.
        ScratchDatabase back(server, "_back");
        back.admin().execute("DROP DATABASE " + back.quoted());  // to-mysql makes it
        Outcome b =
            cli("to-mysql --file " + q(file.string()) + " --database " + q(back.name()), server);
        ASSERT_EQ(b.status, 0) << b.err;
        // v_big reads v_totals in the new database too, so its rows also test the view beneath it.
        // Ann's total of 12.50 and 7.25 compares equal whether it is shown as 19.75 or 19.7500.
        for (const std::string& view : kTranslated) {
            EXPECT_EQ(rowsOf(back, view), rowsOf(db, view)) << view;
        }
    }
}

TEST(ViewsToAccess, ViewsAsTablesKeepsEveryViewATableOfRows) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    // This view is simple enough to become a saved query, so only the option can account for its
    // being a table.
    execute(db, {"CREATE TABLE t (id INT PRIMARY KEY, x INT)", "INSERT INTO t VALUES (1, 5)",
                 "CREATE VIEW v AS SELECT id, x FROM t WHERE x > 0"});
    const fs::path file = scratchDir() / "tables.mdb";
    fs::remove(file);
    Outcome r = cli("to-access --database " + q(db.name()) + " --out " + q(file.string()) +
                        " --views-as-tables",
                    server);
    ASSERT_EQ(r.status, 0) << r.err;
    // Being asked for, the table is no shortfall to report, so stderr stays empty.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(listedQueries(file).empty());
    EXPECT_EQ(run("mdb-export " + q(file.string()) + " v").out, "id,x\n1,5\n");
}

TEST(ViewsToAccess, SakilasViewsWithoutGroupConcatBecomeQueries) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "_sakila");
    loadSakila(db);
    // The views read sakila's tables, so these must be loaded first.
    executeFile(db, VELUNDER_SOURCE_DIR "/tests/support/sakila_views.sql");
    const fs::path file = scratchDir() / "sakila.mdb";
    fs::remove(file);
    Outcome r = cli(
        "to-access --all-types --database " + q(db.name()) + " --out " + q(file.string()), server);
    // Views that become tables of rows don't make the run fail: the status is 0 although three are
    // named below.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listedQueries(file), (std::set<std::string>{"customer_list", "sales_by_film_category",
                                                          "sales_by_store", "staff_list"}));
    for (const char* v : {"actor_info", "film_list", "nicer_but_slower_film_list"}) {
        EXPECT_NE(r.err.find(std::string(v) + ": GROUP_CONCAT, which Access has no aggregate for"),
                  std::string::npos)
            << r.err;
    }
    // Our own reader rebuilds their SQL, the grouped key's decided columns grouped too.
    auto sql = run(velunder::test::cli() + " queries " + q(file.string()));
    EXPECT_EQ(sql.status, 0);
    EXPECT_NE(sql.out.find("GROUP BY [s].[store_id]"), std::string::npos) << sql.out;
}

TEST(ViewsToAccess, NwindThroughMySqlAndBackKeepsItsSelectQueries) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    const fs::path nwind = corpus / "jet3" / "nwind.mdb";
    ScratchDatabase db(server, "_nwind");
    // Only the database goes; the object still supplies its name and the connection used to look
    // at what to-mysql makes.
    db.admin().execute("DROP DATABASE " + db.quoted());
    Outcome r = cli("to-mysql --file " + q(nwind.string()) + " --database " + q(db.name()), server);
    ASSERT_EQ(r.status, 0) << r.err;
    velunder::mysql::ReadOnlyQuery views(db.admin());
    views.setSql("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = '" +
                 db.name() + "'");
    views.open();
    std::set<std::string> made;
    // The expected names are taken from what MySQL now holds, and the count below guards against a
    // first leg that lost views, which the comparison at the end couldn't notice.
    for (; !views.eof(); views.next()) {
        made.insert(views.field(0).asText());
    }
    ASSERT_EQ(made.size(), 17u);

    const fs::path file = scratchDir() / "nwind-back.mdb";
    fs::remove(file);
    r = cli("to-access --database " + q(db.name()) + " --out " + q(file.string()), server);
    ASSERT_EQ(r.status, 0) << r.err;
    // MySQL's AVG of exact numbers keeps other digits than Access's Avg: the one view left out.
    EXPECT_NE(r.err.find("Views copied as tables of their rows, not as saved queries: Products "
                         "Above Average Price: AVG of exact numbers"),
              std::string::npos)
        << r.err;
    // One of the 17 came back as a table, so the other 16 must be exactly the saved queries
    // listed.
    made.erase("Products Above Average Price");
    EXPECT_EQ(listedQueries(file), made);
}
