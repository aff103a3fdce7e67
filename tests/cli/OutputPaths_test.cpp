// Where the commands that write Access files put them: a new file replaces only a regular,
// writable file, and only once it is whole; a failed run leaves every existing file as it was;
// temporary files are made under names nobody can plant a link at, and removed when the run is
// interrupted; a fifo is never waited on; and a folder-mode file never leaves its folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "TestEnv.h"
#include "mysql/Quote.h"

using namespace velunder::test;
namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) {
    return shellQuote(p.string());
}

// A small Jet 4 file that copies into a new Access 2000 file but not into an Access 97 file
// (it has a Decimal column).
fs::path decimalSource(const fs::path& corpus) {
    return corpus / "jet4/numericV2000.mdb";
}

struct Destination {
    const char* what;
    // Makes the destination in the folder (the source copy is `src`) and returns its path.
    std::function<fs::path(const ScratchFolder&, const fs::path& src)> make;
    const char* message;
};

void PrintTo(const Destination& d, std::ostream* os) {
    *os << d.what;
}

class CopyMdbDestination : public ::testing::TestWithParam<Destination> {};

}  // namespace

// Each destination is refused before anything is written, and stays exactly as it was.
TEST_P(CopyMdbDestination, IsRefusedAndLeftAsItWas) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    const fs::path src = dir / "source.mdb";
    fs::copy_file(decimalSource(corpus), src);
    const std::string sourceBytes = fileText(src);
    const fs::path dst = GetParam().make(dir, src);
    const auto typeBefore = fs::symlink_status(dst).type();
    const std::string bytesBefore = fs::is_regular_file(dst) ? fileText(dst) : "";

    RunResult r = cliRun("copy-mdb " + q(src) + " " + q(dst));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
    EXPECT_EQ(fs::symlink_status(dst).type(), typeBefore);
    if (fs::is_regular_file(dst)) {
        EXPECT_TRUE(fileText(dst) == bytesBefore) << "the destination was changed";
    }
    EXPECT_TRUE(fileText(src) == sourceBytes) << "the source was changed";
    for (const auto& name : folderNames(dir.path())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyMdbDestination,
    ::testing::Values(Destination{"the source itself",
                                  [](const ScratchFolder&, const fs::path& src) { return src; },
                                  "cannot replace the file it is made from"},
                      Destination{"a second name of the source",
                                  [](const ScratchFolder& d, const fs::path& src) {
                                      fs::create_hard_link(src, d / "same.mdb");
                                      return d / "same.mdb";
                                  },
                                  "cannot replace the file it is made from"},
                      Destination{"an empty folder",
                                  [](const ScratchFolder& d, const fs::path&) {
                                      fs::create_directory(d / "empty");
                                      return d / "empty";
                                  },
                                  "is a folder"},
                      Destination{"a fifo",
                                  [](const ScratchFolder& d, const fs::path&) {
                                      ::mkfifo((d / "fifo").c_str(), 0644);
                                      return d / "fifo";
                                  },
                                  "not a regular file"},
                      Destination{"a link to a device",
                                  [](const ScratchFolder& d, const fs::path&) {
                                      fs::create_symlink("/dev/null", d / "null.mdb");
                                      return d / "null.mdb";
                                  },
                                  "not a regular file"},
                      Destination{"a read-only file",
                                  [](const ScratchFolder& d, const fs::path&) {
                                      writeText(d / "ro.mdb", "keep me");
                                      fs::permissions(d / "ro.mdb", fs::perms::owner_read |
                                                                        fs::perms::group_read);
                                      return d / "ro.mdb";
                                  },
                                  "is read-only"}),
    [](const ::testing::TestParamInfo<Destination>& info) { return std::to_string(info.index); });

TEST(CopyMdbOutput, AFailedCopyLeavesTheExistingFileAndTheUsersFilesAlone) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    const fs::path dst = dir / "keep.mdb";
    writeText(dst, "the user's own data");
    // Files of the user that carry the names temporaries once had.
    for (const char* name :
         {"keep.mdb.tmp", "keep.mdb.velunder-new", "keep.mdb.velunder-new.tmp"}) {
        writeText(dir / name, name);
    }
    RunResult r =
        cliRun("copy-mdb " + q(decimalSource(corpus)) + " " + q(dst) + " --access-version 97");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Access 97 files have no Decimal type"), std::string::npos) << r.out;
    EXPECT_TRUE(fileText(dst) == "the user's own data") << "the destination was changed";
    for (const char* name :
         {"keep.mdb.tmp", "keep.mdb.velunder-new", "keep.mdb.velunder-new.tmp"}) {
        EXPECT_TRUE(fileText(dir / name) == name) << name << " was changed";
    }
    EXPECT_EQ(folderNames(dir.path()).size(), 4u);

    // A copy that succeeds replaces the file, and only the file.
    RunResult ok = cliRun("copy-mdb " + q(decimalSource(corpus)) + " " + q(dst));
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(cliRun("check " + q(dst)).status, 0);
    EXPECT_EQ(folderNames(dir.path()).size(), 4u);
}

TEST(CopyMdbOutput, LinksPlantedAtOldTemporaryNamesAreNeverWrittenThrough) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    const fs::path victim = dir / "victim";
    writeText(victim, "must stay");
    for (const char* name : {"o.mdb.tmp", "o.mdb.velunder-new", "o.mdb.velunder-new.tmp"}) {
        fs::create_symlink(victim, dir / name);
    }
    RunResult r = cliRun("copy-mdb " + q(decimalSource(corpus)) + " " + q(dir / "o.mdb"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fileText(victim) == "must stay") << "written through a planted link";
    for (const char* name : {"o.mdb.tmp", "o.mdb.velunder-new", "o.mdb.velunder-new.tmp"}) {
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(cliRun("check " + q(dir / "o.mdb")).status, 0);
    EXPECT_EQ(folderNames(dir.path()).size(), 5u);
}

TEST(CopyMdbOutput, AFifoAsInputIsRefusedAtOnce) {
    ScratchFolder dir;
    ASSERT_EQ(::mkfifo((dir / "in.mdb").c_str(), 0644), 0);
    // Without the refusal the command waits for a writer for ever; the timeout ends that.
    for (const std::string& command : {"copy-mdb " + q(dir / "in.mdb") + " " + q(dir / "out.mdb"),
                                       "tables " + q(dir / "in.mdb")}) {
        RunResult r = run("timeout 20 " + cli() + " " + command + " 2>&1");
        EXPECT_EQ(r.status, 1) << command << ": " << r.out;
        EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "out.mdb"));
}

// to-access against the test server: the same destination rules, and folder-mode names.
class ToAccessOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        server_ = s;
        db_ = std::make_unique<ScratchDatabase>(s);
        db_->admin().execute("CREATE TABLE " + db_->quoted() + ".t (id int PRIMARY KEY, v text)");
        db_->admin().execute("INSERT INTO " + db_->quoted() + ".t VALUES (1, 'one'), (2, '')");
    }

    RunResult toAccess(const std::string& args, const std::string& env = "") const {
        return cliRun("to-access " + args + " --host " + server_.host + " --port " +
                          std::to_string(server_.port) + " --user " + server_.user,
                      env + " MYSQL_PWD=" + shellQuote(server_.password));
    }

    ServerSettings server_;
    std::unique_ptr<ScratchDatabase> db_;
};

TEST_F(ToAccessOutput, RefusesAFifoOrAReadOnlyFileAndLeavesIt) {
    ScratchFolder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.mdb").c_str(), 0644), 0);
    writeText(dir / "ro.mdb", "keep me");
    fs::permissions(dir / "ro.mdb", fs::perms::owner_read);
    for (auto [name, message] :
         {std::pair{"fifo.mdb", "not a regular file"}, std::pair{"ro.mdb", "is read-only"}}) {
        RunResult r = toAccess("--database " + shellQuote(db_->name()) + " --out " + q(dir / name));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    }
    EXPECT_EQ(fs::status(dir / "fifo.mdb").type(), fs::file_type::fifo);
    EXPECT_TRUE(fileText(dir / "ro.mdb") == "keep me") << "the read-only file was replaced";
    EXPECT_EQ(folderNames(dir.path()).size(), 2u);
}

TEST_F(ToAccessOutput, FolderModeRefusesANameThatLeavesTheFolderAndGoesOn) {
    ScratchFolder top;
    const fs::path out = top / "out";
    fs::create_directory(out);
    // A name that climbs out of the folder; it sorts after the server's own databases, which
    // tests running beside this one find at the head of the list.
    const std::string pid = std::to_string(::getpid());
    const std::string escaping = "vt_escape_" + pid + "/../../vt_escaped_" + pid;
    db_->admin().execute("CREATE DATABASE " + velunder::mysql::quoteIdentifier(escaping));
    struct Drop {
        ScratchDatabase& db;
        std::string name;
        ~Drop() {
            db.admin().execute("DROP DATABASE IF EXISTS " + velunder::mysql::quoteIdentifier(name));
        }
    } drop{*db_, escaping};

    RunResult r = toAccess("--databases " + shellQuote(escaping + "," + db_->name()) +
                           " --out-dir " + q(out));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("\"" + escaping + "\" is not copied"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(top / ("vt_escaped_" + pid + ".mdb")));
    EXPECT_EQ(folderNames(top.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(folderNames(out), std::vector<std::string>{db_->name() + ".mdb"});
    EXPECT_EQ(run("mdb-count " + q(out / (db_->name() + ".mdb")) + " t").out, "2\n");
}

// A value the file refuses ends the conversion after the structures and some rows are written:
// the file under the target name stays byte for byte (or none is made), the messages say what
// failed and that nothing was replaced, no temporary is left, and --verify checks no file that is
// not this run's.
TEST_F(ToAccessOutput, AFailedConversionLeavesTheTargetNameAsItWas) {
    db_->admin().execute("CREATE TABLE " + db_->quoted() + ".u (u int unsigned)");
    db_->admin().execute("INSERT INTO " + db_->quoted() + ".u VALUES (5), (4294967295)");
    struct Case {
        const char* what;
        bool existing;
        bool folderMode;
        const char* said;
    };
    for (const Case& c : {Case{"over an existing file", true, false, "so nothing was replaced"},
                          Case{"to a new name", false, false, "so no file was made"},
                          Case{"in folder mode", true, true, "so nothing was replaced"}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const fs::path target = dir / (c.folderMode ? db_->name() + ".mdb" : "keep.mdb");
        if (c.existing) {
            writeText(target, "yesterday's good copy");
        }
        RunResult r = toAccess(
            (c.folderMode ? "--databases " + shellQuote(db_->name()) + " --out-dir " + q(dir.path())
                          : "--database " + shellQuote(db_->name()) + " --out " + q(target)) +
            " --verify");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("4294967295"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("The copy into \"" + target.string() + "\" did not finish, " + c.said),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("ok "), std::string::npos) << "a receipt of no copy: " << r.out;
        EXPECT_EQ(r.out.find("DIFF"), std::string::npos) << "a receipt of no copy: " << r.out;
        if (c.existing) {
            EXPECT_TRUE(fileText(target) == "yesterday's good copy") << "the file was replaced";
            EXPECT_EQ(folderNames(dir.path()),
                      std::vector<std::string>{target.filename().string()});
        } else {
            EXPECT_TRUE(folderNames(dir.path()).empty());
        }
    }
}

// Interrupted while it writes (Ctrl-C, or a request to terminate), to-access ends by that signal
// and leaves none of its temporaries behind: neither the new file's nor the scratch files of its
// index keys; a file that had the target name keeps it, byte for byte.
TEST_F(ToAccessOutput, AnInterruptedConversionLeavesNoTemporaries) {
    db_->admin().execute("USE " + db_->quoted());
    db_->admin().execute("CREATE TABLE big (id int PRIMARY KEY, code varchar(30) NOT NULL UNIQUE)");
    db_->admin().execute(
        "INSERT INTO big SELECT seq, CONCAT(LEFT(MD5(seq), 8), seq) FROM seq_1_to_300000");
    struct Case {
        const char* what;
        const char* before;   // shell commands before the run starts
        const char* signals;  // sent in turn once the run has a scratch file
        const char* status;   // of the run, as the shell gives it
    };
    const Case cases[] = {
        {"Ctrl-C", "", "INT", "130"},
        {"terminate", "", "TERM", "143"},
        // A hang-up the caller chose to ignore (as nohup does) stays ignored.
        {"ignored hang-up, then Ctrl-C", "trap '' HUP; ", "HUP INT", "130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        writeText(dir / "big.mdb", "yesterday's good copy");
        // Job control, so that the run in the background takes Ctrl-C as a terminal's would;
        // signalled once its keys have begun to go to a scratch file (a 1 MB budget).
        const std::string script =
            std::string("set -m; ") + c.before +
            "VELUNDER_INDEX_MEMORY_MB=1 MYSQL_PWD=" + shellQuote(server_.password) + " " + cli() +
            " to-access --database " + shellQuote(db_->name()) + " --out " + q(dir / "big.mdb") +
            " --host " + server_.host + " --port " + std::to_string(server_.port) + " --user " +
            server_.user + " >/dev/null 2>&1 & pid=$!; for i in $(seq 3000); do ls " +
            q(dir.path()) + " | grep -q '[.]keys[.].*[.]tmp$' && break; sleep 0.01; done; " +
            "for s in " + c.signals + "; do kill -$s $pid; sleep 0.2; done; wait $pid; echo $?";
        RunResult r = run("bash -c " + shellQuote(script));
        EXPECT_EQ(r.out, std::string(c.status) + "\n");
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"big.mdb"});
        EXPECT_TRUE(fileText(dir / "big.mdb") == "yesterday's good copy") << "it was replaced";
    }
}
