// copy-mdb of a file with Date/Time Extended columns (Access's own extDateTestV2019): into an
// Access 2016 file the columns stay Date/Time Extended, which makes the copy an Access 2019 file
// (the only version that holds them), and every value arrives to the last 100 ns, in our export
// and in mdb-reader; Access 2007 files have no such type and refuse the copy by column.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "CliRun.h"
#include "OracleReaders.h"
#include "TestEnv.h"

using nlohmann::json;
using namespace velunder::test;

TEST(ExtendedDateCopy, Into2016KeepsTheTypeAndEveryValue) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    const auto source = corpus / "ace/extDateTestV2019.accdb";
    const auto dir = processTempDir("velunder-extdate-copy");
    std::filesystem::create_directories(dir);
    const auto target = dir / "copy.accdb";
    std::filesystem::remove(target);

    RunResult copy = run(cli() + " copy-mdb " + shellQuote(source.string()) + " " +
                         shellQuote(target.string()) + " --access-version 2016 2>&1");
    ASSERT_EQ(copy.status, 0) << copy.out;
    EXPECT_NE(copy.out.find("the copy is an Access 2019 file"), std::string::npos) << copy.out;
    EXPECT_EQ(run(cli() + " check " + shellQuote(target.string()) + " >/dev/null").status, 0);

    const json schema = json::parse(run(cli() + " schema " + shellQuote(target.string())).out);
    EXPECT_EQ(schema["format"]["version"], "Ace17");
    EXPECT_EQ(schema["tables"][0]["columns"][2]["type"], "Date/Time Extended");

    for (const auto& table : lines(run(cli() + " tables " + shellQuote(source.string())).out)) {
        EXPECT_EQ(
            run(cli() + " export " + shellQuote(target.string()) + " " + shellQuote(table)).out,
            run(cli() + " export " + shellQuote(source.string()) + " " + shellQuote(table)).out)
            << table;
    }
    // mdb-reader: "YYYY.MM.DD HH:MM:SS.nnnnnnnnn"
    const auto ours =
        oracle::jsonLines(run(cli() + " export " + shellQuote(source.string()) + " Table1").out);
    const auto theirs = oracle::mdbReaderRows(target, "Table1");
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i]["DateExt"].is_null()) {
            EXPECT_TRUE(theirs[i]["DateExt"].is_null()) << "row " << i;
            continue;
        }
        std::string t = theirs[i]["DateExt"].get<std::string>();
        t[4] = t[7] = '-';
        EXPECT_EQ(t, ours[i]["DateExt"].get<std::string>() + "00") << "row " << i;
    }

    const auto older = dir / "copy2007.accdb";
    RunResult refused = run(cli() + " copy-mdb " + shellQuote(source.string()) + " " +
                            shellQuote(older.string()) + " --access-version 2007 2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("table 'Table1', column 'DateExt' is a Date/Time Extended column, "
                               "which this copy cannot put into Access 2007 files"),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(std::filesystem::exists(older));
    std::filesystem::remove_all(dir);
}
