// Digits of a second between MySQL and Access: datetime(6), timestamp(3) and time(6) values go
// into an Access 2016 file as Date/Time Extended and come back exactly, and verify compares
// their fractions; other versions keep Date/Time, say once which columns lose digits, and verify
// folds those to the second.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

namespace {

namespace fs = std::filesystem;
using velunder::test::cliCommand;
using velunder::test::runCommand;
using velunder::test::ScratchDatabase;
using velunder::test::serverLogin;
using velunder::test::ServerSettings;
using velunder::test::shellQuote;

// A path in this process's temporary folder where nothing is yet.
fs::path scratchFile(const std::string& name) {
    return velunder::test::freshTempPath("vt_subsecond", name);
}

// Each search resumes one character after the start of the last match, so overlapping matches
// count separately: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Every row's values as the server prints them, in key order.
std::string rowsOf(velunder::mysql::Connection& c, const std::string& table) {
    // Reads from whichever database the connection last selected with USE, so a caller switches
    // first. The table needs an id column, which fixes the order of the rows.
    velunder::mysql::ReadOnlyQuery q(c);
    q.setSql("SELECT * FROM " + table + " ORDER BY id");
    q.open();
    std::string out;
    for (; !q.eof(); q.next()) {
        for (std::size_t i = 0; i < q.fieldCount(); ++i) {
            // A NULL adds nothing before its bar, so a row with id 5 and four NULLs prints as
            // "5|||||", the same as if the four were empty strings.
            out += q.field(i).asText() + "|";
        }
        out += "\n";
    }
    return out;
}

// The columns dt, ts and tm carry digits after the second; whole has none and shows that a plain
// datetime keeps its ordinary type. ts is declared NULL explicitly because a server may otherwise
// make a timestamp column NOT NULL, and some rows leave it NULL.
const char* kTable =
    "CREATE TABLE t (id int PRIMARY KEY, dt datetime(6), ts timestamp(3) NULL DEFAULT NULL, "
    "tm time(6), whole datetime, KEY by_dt (dt))";

}  // namespace

TEST(SubSecondTimes, RoundTripExactlyThroughA2016File) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    ScratchDatabase back(server);
    // This one connection serves both databases, so a USE has to come before each group of
    // statements that reads or changes t.
    velunder::mysql::Connection& c = db.admin();
    c.execute("USE " + db.quoted());
    c.execute(kTable);
    // Row 1 is an ordinary moment, rows 2 and 3 hold the two ends of the date range, row 4 lies
    // one microsecond after Access's day 0, and row 5 is all NULL apart from its key.
    c.execute(
        "INSERT INTO t VALUES (1, '2021-06-14 22:45:12.345678', '2021-06-14 22:45:12.345', "
        "'12:34:56.000001', '2020-01-01 10:00:00'), (2, '0001-01-01 00:00:00', NULL, "
        "'00:00:00.5', NULL), (3, '9999-12-31 23:59:59.999999', '1970-01-02 00:00:00.001', "
        "'23:59:59.999999', '1899-12-30 00:00:00'), (4, '1899-12-30 00:00:00.000001', NULL, NULL, "
        "NULL), (5, NULL, NULL, NULL, NULL)");

    const fs::path file = scratchFile("times.accdb");
    // 2>&1 puts the messages into the same text as the receipt, so both can be searched in r.out.
    auto r = runCommand(cliCommand("to-access --verify --database " + shellQuote(db.name()) +
                                   " --out " + shellQuote(file.string()) +
                                   " --access-version 2016" + serverLogin(server) + " 2>&1"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok t 5"), std::string::npos) << r.out;
    // The version asked for is 2016, yet the three columns raise the format of the file; the
    // schema below reports it as Ace17.
    EXPECT_NE(r.out.find("Access 2019 format, the first to hold Date/Time Extended columns "
                         "(t.dt, t.ts, t.tm)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("lose their digits"), std::string::npos) << r.out;

    auto schema =
        nlohmann::json::parse(runCommand(cliCommand("schema " + shellQuote(file.string()))).out);
    EXPECT_EQ(schema["format"]["version"], "Ace17");
    // The source database holds one table, so tables[0] is t. The id column falls through to the
    // last branch, Long Integer.
    for (const auto& col : schema["tables"][0]["columns"]) {
        const std::string name = col["name"];
        EXPECT_EQ(col["type"], name == "dt" || name == "ts" || name == "tm" ? "Date/Time Extended"
                               : name == "whole"                            ? "DateTime"
                                                                            : "Long Integer")
            << name;
    }
    EXPECT_EQ(runCommand(cliCommand("check " + shellQuote(file.string()) + " >/dev/null")).status,
              0);

    r = runCommand(cliCommand("to-mysql --verify --file " + shellQuote(file.string()) +
                              " --database " + shellQuote(back.name()) + serverLogin(server) +
                              " 2>&1"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok t 5"), std::string::npos) << r.out;
    // The values, each to the microsecond; the time of day comes back on Access's day 0.
    c.execute("USE " + back.quoted());
    // The type does not come back unchanged, only the value: ts had three digits and now prints
    // six (.345 as .345000), and tm returns as a date with a time, so '00:00:00.5' reads
    // 1899-12-30 00:00:00.500000.
    EXPECT_EQ(rowsOf(c, "t"),
              "1|2021-06-14 22:45:12.345678|2021-06-14 22:45:12.345000|"
              "1899-12-30 12:34:56.000001|2020-01-01 10:00:00|\n"
              "2|0001-01-01 00:00:00.000000||1899-12-30 00:00:00.500000||\n"
              "3|9999-12-31 23:59:59.999999|1970-01-02 00:00:00.001000|"
              "1899-12-30 23:59:59.999999|1899-12-30 00:00:00|\n"
              "4|1899-12-30 00:00:00.000001||||\n"
              "5|||||\n");
    c.execute("USE " + db.quoted());
    // Kept for the comparison at the end, which shows that neither the verify runs nor the update
    // in the other database touched the source.
    const std::string original = rowsOf(c, "t");

    // verify compares the fractions with the original and with the copy back: one microsecond
    // apart is a difference, named by column.
    auto verify = [&](const ScratchDatabase& d) {
        return runCommand(cliCommand("verify --file " + shellQuote(file.string()) + " --database " +
                                     shellQuote(d.name()) + serverLogin(server)));
    };
    // The file matches both forms of tm: the time(6) of the source and the day 0 datetime of the
    // copy.
    EXPECT_EQ(verify(db).out, "ok t 5\n");
    EXPECT_EQ(verify(back).out, "ok t 5\n");
    c.execute("USE " + back.quoted());
    // tm also moves by a single microsecond, from 12:34:56.000001 to 12:34:56. The row count stays
    // at 5, so the DIFF line names columns and no counts.
    c.execute(
        "UPDATE t SET dt = '2021-06-14 22:45:12.345679', tm = '1899-12-30 12:34:56' "
        "WHERE id = 1");
    r = verify(back);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DIFF t: columns dt, tm differ\n");
    c.execute("USE " + db.quoted());
    EXPECT_EQ(rowsOf(c, "t"), original);
}

// Without Date/Time Extended the fraction is lost: one message names every such column, and
// verify compares to the second on whichever side has no fraction.
TEST(SubSecondTimes, OtherVersionsNameTheColumnsOnceAndCompareToTheSecond) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    velunder::mysql::Connection& c = db.admin();
    c.execute("USE " + db.quoted());
    c.execute(kTable);
    c.execute("CREATE TABLE u (id int PRIMARY KEY, at datetime(3))");
    // With .5 and .999999, rounding and cutting off give different seconds, so the ok lines below
    // need the conversion and verify to treat a fraction alike.
    c.execute(
        "INSERT INTO t VALUES (1, '2021-06-14 22:45:12.345678', '2021-06-14 22:45:12.5', "
        "'12:34:56.4', '2020-01-01 10:00:00'), (2, '2000-01-01 00:00:00.999999', NULL, NULL, "
        "NULL), (3, NULL, NULL, NULL, NULL)");
    // A second table with a fractional column shows that one message covers the whole database,
    // not one table.
    c.execute("INSERT INTO u VALUES (1, '2001-02-03 04:05:06.007'), (2, NULL)");
    for (const std::string version : {"2000", "97", "2007"}) {
        const fs::path file =
            scratchFile("coarse" + version + (version == "2007" ? ".accdb" : ".mdb"));
        auto r =
            runCommand(cliCommand("to-access --verify --database " + shellQuote(db.name()) +
                                  " --out " + shellQuote(file.string()) + " --access-version " +
                                  version + serverLogin(server) + " 2>&1"));
        EXPECT_EQ(r.status, 0) << version << "\n" << r.out;
        // Four columns in two tables lose digits, yet the text may occur just once. The column
        // whole is missing from the list because it has nothing to lose.
        EXPECT_EQ(count(r.out, "lose their digits after the second"), 1u) << r.out;
        EXPECT_NE(r.out.find("the values of t.dt, t.ts, t.tm, u.at lose"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("ok t 3\n"), std::string::npos) << version << "\n" << r.out;
        EXPECT_NE(r.out.find("ok u 2\n"), std::string::npos) << version << "\n" << r.out;
        // Looks at the stored value itself, apart from verify's judgement: the closing quote right
        // after 06 shows that .007 is gone.
        auto exported = runCommand(cliCommand("export " + shellQuote(file.string()) + " u")).out;
        EXPECT_NE(exported.find("\"2001-02-03 04:05:06\""), std::string::npos) << exported;
    }

    // A Date/Time Extended column against a server column of whole seconds: to the second.
    const fs::path file = scratchFile("exact.accdb");
    auto r = runCommand(cliCommand("to-access --database " + shellQuote(db.name()) + " --out " +
                                   shellQuote(file.string()) + " --access-version 2016" +
                                   serverLogin(server) + " 2>&1"));
    ASSERT_EQ(r.status, 0) << r.out;
    // This has to follow the conversion: the file already holds 04:05:06.007, while the server's
    // value now becomes 04:05:06. The columns of t keep their digits on both sides.
    c.execute("ALTER TABLE u MODIFY at datetime");
    EXPECT_EQ(runCommand(cliCommand("verify --file " + shellQuote(file.string()) + " --database " +
                                    shellQuote(db.name()) + serverLogin(server)))
                  .out,
              "ok t 3\nok u 2\n");
}
