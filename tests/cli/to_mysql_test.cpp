// velunder-cli to-mysql, run as a user would run it: the printed script, the review in an editor
// and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

using velunder::test::CliOutcome;
using velunder::test::runCli;
using velunder::test::ScratchDatabase;
using velunder::test::ServerSettings;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::int64_t rows(ScratchDatabase& db, const std::string& table) {
    velunder::mysql::ReadOnlyQuery q(db.admin());
    q.setSql("SELECT COUNT(*) FROM " + db.quoted() + ".`" + table + "`");
    q.open();
    return q.field(0).asInteger();
}

TEST(ToMySqlCli, ScriptOnlyPrintsTheScriptAndNeedsNoServer) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    CliOutcome r =
        runCli({"to-mysql", "--file", (corpus / "jet4/testV2000.mdb").string(), "--database",
                "new db", "--table-type", "InnoDB", "--script-only", "--port", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("SET SESSION sql_mode = "
                          "'STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION';\r\n"
                          "CREATE DATABASE IF NOT EXISTS `new db` DEFAULT CHARACTER SET utf8mb4;"
                          "\r\nUSE `new db`;\r\nCREATE TABLE `Table1`(\r\n",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\r\n\r\n"), std::string::npos);
    // The left-out default is a comment in the script and a line on stderr.
    EXPECT_NE(r.out.find("-- Table `Table4`, column `data`: the Access default GenGUID()"),
              std::string::npos);
    EXPECT_NE(r.err.find("Table `Table4`, column `data`: the Access default GenGUID()"),
              std::string::npos);
}

TEST(ToMySqlCli, CopiesRowsAndReviewRunsWhatTheEditorSaved) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    const std::string file = (corpus / "jet4/testV2000.mdb").string();
    {
        ScratchDatabase db(server);
        CliOutcome r = runCli(plus({"to-mysql", "--file", file, "--database", db.name()},
                                   velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(rows(db, "Table1"), 2);
    }
    // An editor that keeps only the head and Table1's statement: only that table is made, and
    // the copy of the next table fails on its missing MySQL table (exit 1). The stage marker is
    // reset only when a table's rows begin, so it still holds the 2 of Table1's last row.
    const fs::path editor = fs::temp_directory_path() / ("vt_editor_" + std::to_string(getpid()));
    {
        std::ofstream e(editor);
        e << "#!/bin/sh\nawk 'BEGIN{RS=\"\\r\\n\\r\\n\"; ORS=\"\\r\\n\\r\\n\"} NR==1' \"$1\" > "
             "\"$1.new\" && mv \"$1.new\" \"$1\"\n";
    }
    fs::permissions(editor, fs::perms::owner_all);
    {
        ScratchDatabase db(server);
        setenv("VISUAL", editor.c_str(), 1);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", file, "--database", db.name(), "--review"},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(rows(db, "Table1"), 2);
        EXPECT_NE(r.err.find("doesn't exist2 while exporting contents."), std::string::npos)
            << r.err;
    }
    {
        // An editor that fails runs nothing.
        ScratchDatabase db(server);
        setenv("VISUAL", "false", 1);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", file, "--database", db.name() + "_x", "--review"},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("nothing was run"), std::string::npos) << r.err;
        velunder::mysql::ReadOnlyQuery q(db.admin());
        q.setSql("SHOW DATABASES LIKE '" + db.name() + "\\_x'");
        q.open();
        EXPECT_TRUE(q.eof());
    }
    {
        // A script emptied of statements runs nothing and is no error.
        ScratchDatabase db(server);
        setenv("VISUAL", "truncate -s 0", 1);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", file, "--database", db.name() + "_x", "--review"},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("holds no statement"), std::string::npos) << r.err;
    }
    unsetenv("VISUAL");
    fs::remove(editor);
}

TEST(ToMySqlCli, RowsThatCannotBeReadFailTheCopy) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    const fs::path source = corpus / "jet4/compIndexTestV2000.mdb";
    std::string bytes = velunder::test::fileText(source);
    auto schema = nlohmann::json::parse(runCli({"schema", source.string()}).out);
    const std::size_t tdef = schema["tables"][0]["definitionPage"];
    ASSERT_EQ(schema["tables"][0]["name"], "Table1");

    // A zeroed data page, and a definition that counts no rows (the rows used to be skipped
    // without a look at the pages).
    std::string zeroed = bytes;
    std::fill_n(zeroed.begin() + 18 * 4096, 4096, '\0');
    std::string uncounted = bytes;
    // One row more than the pages hold: a row was lost.
    const char overCount[4] = {0x01, 0x02, 0x00, 0x00};
    std::copy_n(overCount, 4, uncounted.begin() + static_cast<std::ptrdiff_t>(tdef * 4096 + 16));
    const struct {
        const char* name;
        const std::string& content;
        const char* message;
    } cases[] = {
        {"zeroed-page.mdb", zeroed, "table 'Table1', page 18"},
        {"uncounted.mdb", uncounted,
         "table 'Table1': the definition counts 513 rows, its pages hold 512 rows"},
    };
    for (const auto& c : cases) {
        const fs::path file = fs::temp_directory_path() / (std::to_string(getpid()) + c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        ScratchDatabase db(server);
        CliOutcome r = runCli(plus({"to-mysql", "--file", file.string(), "--database", db.name()},
                                   velunder::test::serverLoginArgs(server)));
        fs::remove(file);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(file.string() + ": " + c.message), std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("while exporting contents."), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

std::string scalar(ScratchDatabase& db, const std::string& sql) {
    velunder::mysql::ReadOnlyQuery q(db.admin());
    q.setSql(sql);
    q.open();
    return q.field(0).asText();
}

}  // namespace

// .accdb files: Large Number becomes bigint, a calculated column its stored values (with the
// expression as a script comment), Date/Time Extended datetime(6) with a value that needs the
// seventh fraction digit refused by table, column and value.
TEST(ToMySqlCli, AccdbTypesArriveExactly) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    {
        ScratchDatabase db(server);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", (corpus / "ace/bigintV2016.accdb").string(),
                         "--database", db.name()},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(scalar(db,
                         "SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE "
                         "TABLE_SCHEMA='" +
                             db.name() + "' AND COLUMN_NAME='Numeric'"),
                  "bigint");
        EXPECT_EQ(scalar(db, "SELECT `Numeric` FROM " + db.quoted() + ".`Table`"), "42");
    }
    {
        ScratchDatabase db(server);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", (corpus / "ace/calcFieldTestV2010.accdb").string(),
                         "--database", db.name(), "--table-type", "InnoDB"},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("column `LastFirst`: calculated in Access as [LastName] & \", \" & "
                             "[FirstName]"),
                  std::string::npos)
            << r.err;
        const std::string t = db.quoted() + ".`Table1`";
        EXPECT_EQ(rows(db, "Table1"), 4);
        EXPECT_EQ(scalar(db, "SELECT BigNumTest FROM " + t + " WHERE ID=1"),
                  "56505085819.424791296572280180000000000000");
        EXPECT_EQ(scalar(db, "SELECT MonthlySalary FROM " + t + " WHERE ID=2"), "-0.0833");
        EXPECT_EQ(scalar(db, "SELECT AllNames FROM " + t + " WHERE ID=3"), "Doe, John=Doe, John");
    }
    {
        ScratchDatabase db(server);
        CliOutcome r =
            runCli(plus({"to-mysql", "--file", (corpus / "ace/extDateTestV2019.accdb").string(),
                         "--database", db.name()},
                        velunder::test::serverLoginArgs(server)));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("table `Table1`, column `DateExt`: The Date/Time Extended value "
                             "2021-06-14 22:45:12.3456789 has a seventh fraction digit"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(scalar(db, "SELECT DateExt FROM " + db.quoted() + ".`Table1` WHERE ID=3"),
                  "2021-06-14 12:45:00.000000");
    }
}

// The .accdb files without attachment, multi-value or extended date columns arrive whole in both
// table types, as their receipts show; Access's own MSysCompactError keeps its 510-byte binary.
TEST(ToMySqlCli, AccdbFilesArriveWholeInBothTableTypes) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name :
         {"indexTestV2007", "compIndexTestV2007", "bigIndexTestV2007", "fixedNumericTestV2007",
          "delColTestV2007", "overflowTestV2007", "test2V2007", "testIndexPropertiesV2007",
          "readerTestV2010", "testV2007", "oldDatesV2007"}) {
        for (const char* type : {"InnoDB", "MyISAM"}) {
            SCOPED_TRACE(std::string(name) + " " + type);
            ScratchDatabase db(server);
            CliOutcome r = runCli(plus(
                {"to-mysql", "--file", (corpus / "ace" / (std::string(name) + ".accdb")).string(),
                 "--database", db.name(), "--table-type", type, "--verify"},
                velunder::test::serverLoginArgs(server)));
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out.find("DIFF"), std::string::npos) << r.out;
        }
    }
}

namespace {

// Every occurrence of `from` in `bytes` made `to` (of the same length): a name changed wherever
// the file keeps it, as a file written by another program could hold it.
void renameEverywhere(std::string& bytes, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    size_t n = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, from.size(), to);
        ++n;
    }
    ASSERT_GT(n, 0u) << from;
}

}  // namespace

// Names MySQL refuses in nwind's saved queries and relationships: a query left out of the views
// with its reason, a relationship named anew and said, and every row copied. They used to stop
// the export after the tables were made, with no rows.
TEST(ToMySqlCli, NamesMySqlRefusesLeaveEveryRowCopied) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    std::string bytes = velunder::test::fileText(corpus / "jet3/nwind.mdb");
    renameEverywhere(bytes, "Ten Most Expensive Products", "Ten Most Expensive Product ");
    renameEverywhere(bytes, "CategorySales", std::string("CategorySale\0", 13));
    renameEverywhere(bytes, "SuppliersProducts", "SuppliersProduct ");
    const fs::path file = fs::temp_directory_path() / (std::to_string(getpid()) + "names.mdb");
    std::ofstream(file, std::ios::binary) << bytes;

    ScratchDatabase db(server);
    CliOutcome r = runCli(plus(
        {"to-mysql", "--file", file.string(), "--database", db.name(), "--table-type", "InnoDB"},
        velunder::test::serverLoginArgs(server)));
    fs::remove(file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(db, "Orders"), 830);
    EXPECT_EQ(rows(db, "Order Details"), 2155);
    for (const std::string& part : {
             std::string("Ten Most Expensive Product : its name ends in a blank"),
             std::string("Category Sales for 1995: the column name CategorySale\\0 holds a NUL"),
             std::string("`SuppliersProduct ` (its name ends in a blank, which MySQL names cannot) "
                         "as `SuppliersProduct`"),
         }) {
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    }
    EXPECT_EQ(scalar(db,
                     "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                     "CONSTRAINT_SCHEMA = '" +
                         db.name() + "' AND CONSTRAINT_NAME = 'SuppliersProduct'"),
              "1");
    // The other views are made.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_SCHEMA = '" +
                             db.name() + "' AND TABLE_NAME = 'Invoices'"),
              "1");
}
