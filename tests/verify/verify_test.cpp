// The receipt of a copy: clean for good conversions in both directions, and naming the table and
// column of every planted difference.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "verify/Verify.h"

namespace {

namespace fs = std::filesystem;
using velunder::test::cliCommand;
using velunder::test::corpusFiles;
using velunder::test::lines;
using velunder::test::runCommand;
using velunder::test::ScratchDatabase;
using velunder::test::serverLogin;
using velunder::test::ServerSettings;
using velunder::test::shellQuote;

// A file in this process's temporary folder, removed when the tests end.
fs::path scratchFile(const std::string& name) {
    return velunder::test::processTempDir("vt_verify") / name;
}

bool allOk(const std::vector<std::string>& receipt) {
    return std::all_of(receipt.begin(), receipt.end(),
                       [](const auto& l) { return l.rfind("ok ", 0) == 0; });
}

TEST(VerifyCli, UsageErrorsExitTwo) {
    EXPECT_EQ(runCommand(cliCommand("verify --file x.mdb 2>/dev/null")).status, 2);
    EXPECT_EQ(runCommand(cliCommand("to-access --database d --out x.mdb --structure-only --verify "
                                    "2>/dev/null"))
                  .status,
              2);
    EXPECT_EQ(runCommand(cliCommand("to-mysql --file x.mdb --database d --script-only --verify "
                                    "2>/dev/null"))
                  .status,
              2);
}

// Each sample file goes to MySQL with --verify; the receipt has one ok line per table. A file
// whose tables one table type cannot hold (MyISAM's 1000-byte keys, InnoDB's row size) goes
// into the other.
TEST(VerifyCorpus, EveryFileConvertedToMySqlVerifiesClean) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const fs::path& file : corpusFiles(corpus)) {
        const int tables = static_cast<int>(
            lines(runCommand(cliCommand("tables " + shellQuote(file.string()))).out).size());
        velunder::test::CommandResult r;
        for (const char* type : {"MyISAM", "InnoDB"}) {
            ScratchDatabase db(server);
            r = runCommand(cliCommand("to-mysql --verify --file " + shellQuote(file.string()) +
                                      " --database " + shellQuote(db.name()) + " --table-type " +
                                      type + serverLogin(server) + " 2>/dev/null"));
            if (r.status == 0) {
                break;
            }
        }
        EXPECT_EQ(r.status, 0) << file << "\n" << r.out;
        EXPECT_TRUE(allOk(lines(r.out))) << file << "\n" << r.out;
        EXPECT_EQ(static_cast<int>(lines(r.out).size()), tables) << file << "\n" << r.out;
    }
}

// One changed value, one deleted row, one extra row, a NULL turned into '', a table and a column
// on one side only: each is a DIFF line naming the table and the column. Digests computed by the
// server and on the client (as on a server without CRC32C) agree.
TEST(VerifyCorpus, PlantedDifferencesNameTableAndColumn) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    const std::string file = (corpus / "jet3/nwind.mdb").string();
    ScratchDatabase db(server);
    const std::string verify = cliCommand("verify --file " + shellQuote(file) + " --database " +
                                          shellQuote(db.name()) + serverLogin(server));
    ASSERT_EQ(runCommand(cliCommand("to-mysql --file " + shellQuote(file) + " --database " +
                                    shellQuote(db.name()) + serverLogin(server) + " 2>/dev/null"))
                  .status,
              0);
    auto clean = runCommand(verify);
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(lines(clean.out).size(), 9u) << clean.out;
    EXPECT_TRUE(allOk(lines(clean.out))) << clean.out;

    velunder::mysql::Connection& c = db.admin();
    c.execute("USE " + db.quoted());
    c.execute("UPDATE Products SET ProductName = 'Changed' WHERE ProductID = 1");
    c.execute("DELETE FROM Orders WHERE OrderID = 10248");
    c.execute("INSERT INTO Shippers VALUES (4, 'Extra', NULL)");
    c.execute("UPDATE Customers SET Region = '' WHERE CustomerID = 'ALFKI' AND Region IS NULL");
    c.execute("DROP TABLE Suppliers");
    c.execute("CREATE TABLE extra_table (x int)");
    c.execute("ALTER TABLE Categories ADD COLUMN note int");

    auto r = runCommand(verify);
    EXPECT_EQ(r.status, 1);
    for (const char* expected : {
             "ok Order Details 2155",
             "DIFF Products: column ProductName differs",
             "DIFF Orders: rows 830 in the file, 829 in the database; columns OrderID, "
             "CustomerID, EmployeeID, OrderDate, RequiredDate, ShippedDate, ShipVia, Freight, "
             "ShipName, ShipAddress, ShipCity, ShipPostalCode, ShipCountry differ",
             "DIFF Shippers: rows 3 in the file, 4 in the database; columns ShipperID, "
             "CompanyName differ",
             "DIFF Customers: column Region differs",
             "DIFF Suppliers: only in the file",
             "DIFF extra_table: only in the database",
             "DIFF Categories: column note only in the database",
             "ok Umsätze 830",
         }) {
        const auto got = lines(r.out);
        EXPECT_NE(std::find(got.begin(), got.end(), expected), got.end()) << expected << "\nin:\n"
                                                                          << r.out;
    }

    velunder::verify::VerifyOptions onClient;
    onClient.digestInSql = false;
    EXPECT_EQ(velunder::verify::verifyCopy(file, c, db.name(), onClient).text(), r.out);
}

// A database of every column type the conversion takes, with edge values and NULLs, goes into
// Access 2000, 97, 2007 and 2016 files with --verify: every table ok. Values are those the
// conversion keeps (text in the Access 97 code page, floats of at most 6 digits, which is what
// the server's text shows of a float).
TEST(VerifyCli, EveryMySqlTypeConvertedToAccessVerifiesCleanInEveryVersion) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    velunder::mysql::Connection& c = db.admin();
    c.execute("USE " + db.quoted());
    c.execute(
        "CREATE TABLE every_type (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, t tinyint, "
        "t1 tinyint(1), tu tinyint unsigned, s smallint, m mediumint, i int, b bigint, "
        "bu bigint unsigned, f float, d double, dec2 decimal(12,2), dec0 decimal(10,0), "
        "dec4 decimal(18,4), dt datetime, dtf datetime(3), da date, "
        "ts timestamp NULL DEFAULT NULL, tm time, y year, c char(10), vc varchar(40), "
        "l1 varchar(20) CHARACTER SET latin1, tt tinytext, tx text, mt mediumtext, lt longtext, "
        "tb tinyblob, bl blob, mb mediumblob, lb longblob) DEFAULT CHARSET=utf8mb4");
    c.execute("INSERT INTO every_type (id) VALUES (1)");
    c.execute(
        "INSERT INTO every_type VALUES (2, -128, 1, 255, -32768, 8388607, -2147483648, "
        "9223372036854775807, 18446744073709551615, 1.5, 0.30000000000000004, -12.50, "
        "1234567890, 12345678901234.5678, '2024-02-29 23:59:59', '2024-01-01 12:00:00.500', "
        "'1000-01-01', '2038-01-19 03:14:07', '23:59:59', 2155, 'abc', "
        "'Grüße € ''q'' \\\\ x', 'café', 'tiny', REPEAT('Notiz ', 5000), 'mittel', 'lang', "
        "0x00FF, 0x000102, RANDOM_BYTES(1000), REPEAT(RANDOM_BYTES(1024), 100))");
    c.execute(
        "INSERT INTO every_type VALUES (3, 0, 0, 0, 0, 0, 0, -1, 0, -0.000025, 5e-324, 0, 0, "
        "-0.0001, '1899-12-30 00:00:00', '2000-01-01 00:00:00.499', '2024-12-31', "
        "'1970-01-02 00:00:00', '00:00:00', 1901, '', '', '', '', '', '', '', '', '', '', '')");
    c.execute("CREATE TABLE `Empty Table` (k int)");

    for (const std::string version : {"2000", "97", "2007", "2016"}) {
        const fs::path out = scratchFile(
            "types" + version + (version == "2007" || version == "2016" ? ".accdb" : ".mdb"));
        fs::remove(out);
        auto r = runCommand(cliCommand("to-access --verify --database " + shellQuote(db.name()) +
                                       " --out " + shellQuote(out.string()) + " --access-version " +
                                       version + serverLogin(server)));
        EXPECT_EQ(r.status, 0) << version << "\n" << r.out;
        EXPECT_EQ(r.out, "ok Empty Table 0\nok every_type 3\n") << version;
        fs::remove(out);
    }
}

}  // namespace
