// What the MySQL-to-Access conversion does when things go wrong around it: the server connection
// lost in the middle of a table, a target that cannot be written, a full disk. A conversion that
// does not finish leaves the target name as it found it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "CliRun.h"
#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "SmallFilesystem.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string output;
};

// Status and output of the command, stderr included.
Result run(const std::string& cmd) {
    auto r = test::runCommand(cmd + " 2>&1");
    return {r.status, std::move(r.out)};
}

class Reliability : public ::testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        server_ = s;
        dir_ = fs::temp_directory_path() /
               (std::string("velunder-rel-") + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string cli(const std::string& args) const {
        return test::cliCommand("to-access " + args, &server_);
    }

    test::ServerSettings server_;
    fs::path dir_;
};

// Yesterday's file under the target name stays byte for byte: the unfinished copy never takes
// its name, and no temporary of it is left.
TEST_F(Reliability, LostConnectionMidTableEndsTheConversionAndKeepsTheOldFile) {
    test::ScratchDatabase db(server_);
    auto& a = db.admin();
    a.execute("USE " + db.quoted());
    a.execute("CREATE TABLE big (id int PRIMARY KEY, pad varchar(255))");
    a.execute("INSERT INTO big SELECT seq, REPEAT('x', 255) FROM seq_1_to_40000");
    a.execute("CREATE TABLE later (x int)");
    a.execute("INSERT INTO later VALUES (1)");

    test::RecordingMessageSink sink;
    auto module = CreateDataModAcMySql(sink);
    module->SetHostName(server_.host);
    module->SetPort(server_.port);
    module->SetUserName(server_.user);
    module->SetPassword(server_.password);
    ASSERT_TRUE(module->Connect());
    int64_t copied = 0;
    int ends = 0;
    module->OnRowCopied = [&](TDataModAbstract*, int64_t row) {
        copied = row;
        if (row == 10) {
            // Kill the conversion's connection from a second session.
            mysql::Connection killer;
            test::configure(killer, server_);
            killer.connect();
            mysql::ReadOnlyQuery q(killer);
            q.setSql("SELECT id FROM information_schema.processlist WHERE db = " +
                     mysql::quoteString(db.name()) + " AND info LIKE 'select * from%'");
            q.open();
            ASSERT_FALSE(q.eof());
            killer.execute("KILL " + q.field(0).asText());
        }
    };
    module->OnConvertEnd = [&](TDataModAbstract*) { ++ends; };
    const std::string file = (dir_ / "lost.mdb").string();
    const std::string yesterday = "yesterday's good copy";
    { std::ofstream(file, std::ios::binary) << yesterday; }
    module->ConvertToAccess(db.name(), file, false);

    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_TRUE(sink.messages[0].rfind("EMySqlError--", 0) == 0) << sink.messages[0];
    EXPECT_TRUE(sink.messages[0].back() == '2' || sink.messages[0].back() == '0')
        << sink.messages[0];
    EXPECT_EQ(sink.messages[1], "The copy into \"" + file +
                                    "\" did not finish, so nothing was replaced: the file of "
                                    "that name is left as it was.");
    EXPECT_EQ(ends, 1);
    EXPECT_GE(copied, 10);
    EXPECT_LT(copied, 40000);
    EXPECT_TRUE(module->NewFileDropped());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), yesterday);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // The module is still usable: the next conversion connects anew.
    sink.messages.clear();
    module->OnRowCopied = nullptr;
    a.execute("DROP TABLE big");
    module->ConvertToAccess(db.name(), (dir_ / "again.mdb").string(), false);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(module->NewFileDropped());
    EXPECT_EQ(run("mdb-count '" + (dir_ / "again.mdb").string() + "' later").output, "1\n");
}

TEST_F(Reliability, TargetsThatCannotBeWrittenGiveOneMessageAndNoFile) {
    test::ScratchDatabase db(server_);
    db.admin().execute("CREATE TABLE " + db.quoted() + ".t (x int)");
    db.admin().execute("INSERT INTO " + db.quoted() + ".t VALUES (1)");

    fs::create_directories(dir_ / "folder.mdb" / "inside");
    Result folder =
        run(cli("--database '" + db.name() + "' --out '" + (dir_ / "folder.mdb").string() + "'"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.output.find("it is a folder"), std::string::npos) << folder.output;
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.mdb" / "inside"));

    Result missing =
        run(cli("--database '" + db.name() + "' --out '" + (dir_ / "no" / "x.mdb").string() + "'"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(std::count(missing.output.begin(), missing.output.end(), '\n'), 1) << missing.output;
    EXPECT_FALSE(fs::exists(dir_ / "no" / "x.mdb"));

    Result fine =
        run(cli("--database '" + db.name() + "' --out '" + (dir_ / "ok.mdb").string() + "'"));
    EXPECT_EQ(fine.status, 0) << fine.output;
    EXPECT_EQ(run("mdb-count '" + (dir_ / "ok.mdb").string() + "' t").output, "1\n");

    Result usage = run(cli("--database '" + db.name() + "'"));
    EXPECT_EQ(usage.status, 2) << usage.output;
}

TEST_F(Reliability, AFullDiskIsReportedAndLeavesNoFilePassedOffAsComplete) {
    const fs::path small = dir_ / "small";
    VELUNDER_REQUIRE_SMALL_FILESYSTEM(disk, small, "512k");
    test::ScratchDatabase db(server_);
    db.admin().execute("USE " + db.quoted());
    db.admin().execute("CREATE TABLE t (id int, pad varchar(255))");
    db.admin().execute("INSERT INTO t SELECT seq, REPEAT('y', 255) FROM seq_1_to_20000");
    Result full =
        run(cli("--database '" + db.name() + "' --out '" + (small / "full.mdb").string() + "'"));
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("No space left on device"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("did not finish, so no file was made"), std::string::npos)
        << full.output;
    // Neither the unfinished file nor any temporary piece of it is left behind.
    EXPECT_TRUE(fs::is_empty(small));
}

// A disk too small for the file's structures: the conversion says why and exits 1, leaves no
// file, and with rows asked for reports that cause, not the missing file it would then open.
TEST_F(Reliability, AFileWhoseStructuresCannotBeWrittenIsReportedWithItsCause) {
    const fs::path small = dir_ / "tiny";
    VELUNDER_REQUIRE_SMALL_FILESYSTEM(disk, small, "64k");
    test::ScratchDatabase db(server_);
    db.admin().execute("CREATE TABLE " + db.quoted() + ".t (id int PRIMARY KEY, v varchar(40))");
    db.admin().execute("INSERT INTO " + db.quoted() + ".t VALUES (1, 'a')");
    for (const char* mode : {" --structure-only", ""}) {
        SCOPED_TRACE(mode);
        Result r = run(cli("--database '" + db.name() + "' --out '" + (small / "s.mdb").string() +
                           "'" + mode));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Could not find file"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(small));
    }
}

}  // namespace
}  // namespace velunder
