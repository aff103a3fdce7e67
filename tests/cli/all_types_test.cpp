// to-access --all-types, run as a user would run velunder-cli against the test server: a table
// holding every MySQL type the type table refuses or narrows, at its limits, into each Access
// version, checked by verify, read by mdbtools, and brought back by to-mysql with the same values.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

using namespace velunder::test;

namespace {

namespace fs = std::filesystem;

CliOutcome cli(const std::string& args, const ServerSettings& server) {
    return runApart(cliCommand(args, &server));
}

std::string q(const std::string& s) {
    return shellQuote(s);
}

// One column of a query's rows, NULL as "-".
std::vector<std::string> column(ScratchDatabase& db, const std::string& sql) {
    return queryRows(db.admin(), sql, "-");
}

void makeEveryType(ScratchDatabase& db) {
    db.admin().execute("USE " + db.quoted());
    db.admin().execute(
        "CREATE TABLE t (id INT PRIMARY KEY, e ENUM('G','PG','PG-13','it''s \"x\"'), "
        "s SET('a','b','c d'), b1 BIT(1) NOT NULL DEFAULT b'0', b1n BIT(1), b5 BIT(5), "
        "b20 BIT(20), b40 BIT(40), b64 BIT(64), bin BINARY(4), vb VARBINARY(20), "
        "vbl VARBINARY(600), j JSON, g GEOMETRY, p POINT, tu TINYINT UNSIGNED, "
        "su SMALLINT UNSIGNED, mu MEDIUMINT UNSIGNED, iu INT UNSIGNED, bu BIGINT UNSIGNED, "
        "d30 DECIMAL(30,5), d65 DECIMAL(65,0), tm TIME, KEY (e), KEY (iu)) ENGINE=InnoDB");
    db.admin().execute(
        "INSERT INTO t VALUES (1, 'PG-13', 'a,c d', 1, 1, 31, 1048575, 1099511627775, "
        "18446744073709551615, X'00010200', X'', REPEAT(X'FE00', 300), '{\"a\": [1, 2]}', "
        "ST_GeomFromText('POLYGON((0 0, 4 0, 4 4, 0 0))'), ST_GeomFromText('POINT(1.5 -2)'), "
        "255, 65535, 16777215, 4294967295, 18446744073709551615, "
        "'-1234567890123456789012345.12345', REPEAT('9', 65), '838:59:59')");
    db.admin().execute(
        "INSERT INTO t VALUES (2, 'it''s \"x\"', '', 0, 0, 0, 0, 0, 0, X'00000000', X'00', "
        "X'', '[]', ST_GeomFromText('LINESTRING(0 0, 1 1)'), ST_GeomFromText('POINT(0 0)'), 0, "
        "0, 0, 0, 0, 0.00001, -1, '-838:59:59')");
    db.admin().execute("INSERT INTO t (id, b1, tm) VALUES (3, 0, '-00:00:01'), (4, 1, '12:34:56')");
}

TEST(AllTypesCli, EveryTypeRoundTripsInEachVersion) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    makeEveryType(db);
    const fs::path dir = processTempDir("all-types");

    // By default the type table still refuses: the first such field names itself.
    const fs::path refused = dir / "refused.mdb";
    CliOutcome r =
        cli("to-access --database " + q(db.name()) + " --out " + q(refused.string()), server);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Data type enum is not supported, please alter it to char/varchar type. "
                         "while creating field e"),
              std::string::npos)
        << r.err;

    for (const std::string version : {"2000", "97", "2016"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file = dir / ("every" + version + (version == "2016" ? ".accdb" : ".mdb"));
        fs::remove(file);
        r = cli("to-access --all-types --verify --database " + q(db.name()) + " --out " +
                    q(file.string()) + " --access-version " + version,
                server);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(r.out, "ok t 4\n");
        EXPECT_EQ(r.err, "");

        // An independent reader sees the rows and the enum's rule.
        EXPECT_EQ(lines(run("mdb-export " + q(file.string()) + " t").out).size(), 5u);
        EXPECT_NE(run("mdb-prop " + q(file.string()) + " t")
                      .out.find("ValidationRule: In (\"G\",\"PG\",\"PG-13\",\"it's \"\"x\"\"\")"),
                  std::string::npos)
            << run("mdb-prop " + q(file.string()) + " t").out;

        // Back into MySQL: verify compares the new database with the file.
        ScratchDatabase back(server);
        r = cli("to-mysql --verify --file " + q(file.string()) + " --database " + q(back.name()) +
                    " --table-type InnoDB",
                server);
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("ok t 4"), std::string::npos) << r.out;
        // A time comes back as the date and time that far from day zero, 1899-12-30.
        EXPECT_EQ(column(back, "SELECT tm FROM " + back.quoted() + ".t ORDER BY id"),
                  (std::vector<std::string>{"1900-02-02 22:59:59", "1899-11-25 01:00:01",
                                            "1899-12-29 23:59:59", "1899-12-30 12:34:56"}));
        EXPECT_EQ(column(back, "SELECT e FROM " + back.quoted() + ".t ORDER BY id"),
                  (std::vector<std::string>{"PG-13", "it's \"x\"", "-", "-"}));
        EXPECT_EQ(column(back, "SELECT d65 FROM " + back.quoted() + ".t ORDER BY id")[0],
                  std::string(65, '9'));
        EXPECT_EQ(
            column(back, "SELECT HEX(p) FROM " + back.quoted() + ".t ORDER BY id")[1],
            column(db, "SELECT HEX(ST_AsBinary(p)) FROM " + db.quoted() + ".t ORDER BY id")[1]);
    }
}

}  // namespace
