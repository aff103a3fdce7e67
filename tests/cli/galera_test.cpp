// The copy into a three-node Galera cluster (scripts/galera-sandbox.sh): written through one node,
// read and verified through the others; what a cluster refuses, refused before anything is made;
// a conflict with another node's writer retried.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

namespace {

namespace fs = std::filesystem;
using velunder::mysql::Connection;
using velunder::mysql::ReadOnlyQuery;
using velunder::test::run;
using velunder::test::ServerSettings;
using velunder::test::shellQuote;

constexpr int kKeyedRows = 3000;

// The cluster's nodes, or nothing when the run started none.
std::vector<ServerSettings> clusterNodes() {
    std::vector<ServerSettings> nodes;
    std::stringstream ports(velunder::test::envOr("VELUNDER_TEST_GALERA_PORTS"));
    for (std::string port; std::getline(ports, port, ',');) {
        ServerSettings s;
        s.host = velunder::test::envOr("VELUNDER_TEST_GALERA_HOST", "127.0.0.1");
        s.port = std::stoi(port);
        s.user = velunder::test::envOr("VELUNDER_TEST_GALERA_USER");
        s.password = velunder::test::envOr("VELUNDER_TEST_GALERA_PASSWORD");
        nodes.push_back(s);
    }
    return nodes;
}

// A command of the program through `node`, its stderr with its stdout.
velunder::test::RunResult runOn(const ServerSettings& node, const std::string& command) {
    return run("MYSQL_PWD=" + shellQuote(node.password) + " " + velunder::test::cli() + " " +
               command + " --host " + node.host + " --port " + std::to_string(node.port) +
               " --user " + shellQuote(node.user) + " 2>&1");
}

// The first column of the first row of a query.
std::int64_t count(Connection& c, const std::string& sql) {
    ReadOnlyQuery q(c);
    q.setSql(sql);
    q.open();
    return q.eof() ? 0 : q.field(0).asInteger();
}

class GaleraCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        nodes_ = clusterNodes();
        if (nodes_.size() < 3) {
            return;
        }
        // The Access file of the tests, made by the program from a database of the cluster: one
        // table with a primary key and enough rows for many batches, one without, whose column
        // has the name an added key column would take first.
        velunder::test::ScratchDatabase source(nodes_[0], "_src");
        Connection& c = source.admin();
        c.execute("CREATE TABLE " + source.quoted() +
                  ".keyed (id INT PRIMARY KEY, v VARCHAR(40)) ENGINE=InnoDB");
        c.execute("CREATE TABLE " + source.quoted() +
                  ".loose (velunder_row_id INT, b VARCHAR(20)) ENGINE=InnoDB");
        c.execute("INSERT INTO " + source.quoted() +
                  ".keyed SELECT seq, CONCAT('row ', seq) FROM " + source.quoted() + ".seq_1_to_" +
                  std::to_string(kKeyedRows));
        c.execute("INSERT INTO " + source.quoted() + ".loose VALUES (1, 'one'), (2, 'two')");
        file_ = (velunder::test::processTempDir("vt_galera") / "cluster.mdb").string();
        auto r = runOn(nodes_[0],
                       "to-access --database " + source.name() + " --out " + shellQuote(file_));
        ASSERT_EQ(r.status, 0) << r.out;
    }

    void SetUp() override {
        if (nodes_.size() < 3) {
            if (velunder::test::serverRequired() &&
                velunder::test::envOr("VELUNDER_GALERA_EXPECTED") == "1") {
                FAIL() << "galera-4 is installed but the test cluster did not come up";
            }
            GTEST_SKIP() << "no test Galera cluster (install galera-4 and run scripts/test.sh)";
        }
        ASSERT_FALSE(file_.empty());
        file = file_;
        velunder::test::configure(admin_, nodes_[0]);
        admin_.connect();
        target_ = "vt_galera_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void TearDown() override {
        if (demandsKeys_) {
            admin_.execute("SET GLOBAL innodb_force_primary_key = OFF");
        }
        if (admin_.connected()) {
            admin_.execute("DROP DATABASE IF EXISTS " + velunder::mysql::quoteIdentifier(target_));
        }
    }

    velunder::test::RunResult toMySql(const std::string& options, int node = 0) {
        return runOn(
            nodes_[static_cast<std::size_t>(node)],
            "to-mysql --file " + shellQuote(file) + " --database " + target_ + " " + options);
    }
    velunder::test::RunResult verify(int node) {
        return runOn(nodes_[static_cast<std::size_t>(node)],
                     "verify --file " + shellQuote(file) + " --database " + target_);
    }
    // Demands a primary key of every table on node 1 until the end of the test.
    void demandKeys() {
        admin_.execute("SET GLOBAL innodb_force_primary_key = ON");
        demandsKeys_ = true;
    }
    bool targetExists() {
        return count(admin_,
                     "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE "
                     "SCHEMA_NAME = '" +
                         target_ + "'") > 0;
    }

    static inline std::vector<ServerSettings> nodes_;
    static inline std::string file_;
    Connection admin_;
    std::string target_;
    bool demandsKeys_ = false;
    std::string file;  // the Access file of the test
};

// Every line of a verify run is an ok line.
void expectClean(const velunder::test::RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& line : velunder::test::lines(r.out)) {
        if (line.rfind("Connected to a node of", 0) != 0) {
            EXPECT_EQ(line.rfind("ok", 0), 0u) << line;
        }
    }
}

TEST_F(GaleraCli, CopiedThroughOneNodeReadsWholeThroughTheOthers) {
    auto r = toMySql("--table-type InnoDB");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(velunder::test::lines(r.out).at(0).rfind(
                  "Connected to a node of Galera cluster `velunder-test` of 3 nodes", 0),
              0u)
        << r.out;
    expectClean(verify(1));
    expectClean(verify(2));

    // Straight after a write through node 1, a copy to Access through node 3 holds every row.
    admin_.execute("INSERT INTO `" + target_ + "`.keyed VALUES (" + std::to_string(kKeyedRows + 1) +
                   ", 'late')");
    const std::string out = (velunder::test::processTempDir("vt_galera") / "back.mdb").string();
    fs::remove(out);
    auto back = runOn(nodes_[2], "to-access --database " + target_ + " --out " + shellQuote(out));
    ASSERT_EQ(back.status, 0) << back.out;
    auto rows = run("mdb-export -H " + shellQuote(out) + " keyed | wc -l");
    EXPECT_EQ(std::stoi(rows.out), kKeyedRows + 1);
}

TEST_F(GaleraCli, MyIsamIsRefusedBeforeAnythingIsMade) {
    auto r = toMySql("");  // MyISAM, the default
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("replicates InnoDB tables only"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Choose the table type InnoDB"), std::string::npos) << r.out;
    EXPECT_FALSE(targetExists());
}

TEST_F(GaleraCli, DemandedPrimaryKeysAreNamedThenAddedInvisible) {
    // Only node 1 demands it: the other nodes apply what it sends.
    demandKeys();

    auto refused = toMySql("--table-type InnoDB");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("this table has none: `loose`"), std::string::npos) << refused.out;
    EXPECT_FALSE(targetExists());

    auto added = toMySql("--table-type InnoDB --add-primary-key");
    ASSERT_EQ(added.status, 0) << added.out;
    EXPECT_NE(added.out.find("invisible key column `velunder_row_id_2`"), std::string::npos)
        << added.out;
    EXPECT_EQ(count(admin_,
                    "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
                    "= '" +
                        target_ +
                        "' AND TABLE_NAME = 'loose' AND EXTRA LIKE '%INVISIBLE%' AND "
                        "COLUMN_KEY = 'PRI'"),
              1);
    expectClean(verify(1));
}

// The tables an .accdb file's attachment and multi-value columns become have no primary key of
// their own either.
TEST_F(GaleraCli, DemandedKeysCoverTheTablesOfComplexColumns) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    file = (corpus / "ace/complexDataTestV2007.accdb").string();
    demandKeys();
    auto refused = toMySql("--table-type InnoDB");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("the table of column `attach-data` of `Table1`"), std::string::npos)
        << refused.out;
    EXPECT_FALSE(targetExists());
    ASSERT_EQ(toMySql("--table-type InnoDB --add-primary-key").status, 0);
    expectClean(verify(2));
}

TEST_F(GaleraCli, BatchInConflictWithAnotherNodeIsRetried) {
    // Statements of at most 100 rows, so the copy of the keyed table takes many of them, and a
    // writer on node 2 that keeps touching the keys of the batch after the last one stored.
    admin_.execute("SET GLOBAL wsrep_max_ws_rows = 200");
    struct Restore {
        Connection& c;
        ~Restore() { c.execute("SET GLOBAL wsrep_max_ws_rows = 0"); }
    } restore{admin_};
    bool retried = false;
    for (int attempt = 0; attempt < 3 && !retried; ++attempt) {
        admin_.execute("DROP DATABASE IF EXISTS `" + target_ + "`");
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            Connection c;
            velunder::test::configure(c, nodes_[1]);
            c.connect();
            unsigned seed = 1;
            while (!stop) {
                try {
                    const std::int64_t next =
                        count(c, "SELECT COALESCE(MAX(id), 0) FROM `" + target_ + "`.keyed") + 1 +
                        rand_r(&seed) % 100;
                    const std::string id = std::to_string(next);
                    c.execute("START TRANSACTION");
                    c.execute("INSERT INTO `" + target_ + "`.keyed VALUES (" + id + ", 'w')");
                    c.execute("DELETE FROM `" + target_ + "`.keyed WHERE id = " + id);
                    c.execute("COMMIT");
                } catch (const std::exception&) {
                    // The table is not there yet, or the key was stored first: try again.
                    try {
                        c.execute("ROLLBACK");
                    } catch (const std::exception&) {
                    }
                }
            }
        });
        auto r = toMySql("--table-type InnoDB");
        stop = true;
        writer.join();
        ASSERT_EQ(r.status, 0) << r.out;
        retried = r.out.find("sent again after a conflict") != std::string::npos;
        expectClean(verify(2));
    }
    EXPECT_TRUE(retried) << "no batch met a conflict in three copies";
}

}  // namespace
