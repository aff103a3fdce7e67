// File names and Access passwords travel to the provider inside a connection string: whatever
// they hold (";", quotes, blanks at either end) they arrive whole and never act as keys of their
// own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "TestEnv.h"

using namespace velunder::test;
namespace fs = std::filesystem;

namespace {

// Runs the command-line program on files and passwords full of separators, quotes and edge blanks,
// and judges it by exit status, printed output and the files left behind. Two tests build Access
// files from corpus samples and read them with to-mysql in script-only mode; the third writes one
// from a scratch server database and reads it back. Shell quoting through this helper keeps the
// shell from altering a value first, so a failure points at the program.
std::string q(const fs::path& p) {
    return shellQuote(p.string());
}

}  // namespace

TEST(ConnectionStrings, ToMySqlConvertsTheFileNamedNotAFileNamedByAPieceOfIt) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    // The decoy "x" is what a path cut at ";" would name. It holds another database, so opening it
    // by mistake would print table `test` instead of `Table1`.
    fs::copy_file(corpus / "jet4/testV2000.mdb", dir / "x;Mode=Read.mdb");
    fs::copy_file(corpus / "jet4/numericV2000.mdb", dir / "x");
    RunResult r =
        cliRun("to-mysql --script-only --database n --file " + q(dir / "x;Mode=Read.mdb"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("CREATE TABLE `Table1`"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CREATE TABLE `test`"), std::string::npos) << r.out;
}

TEST(ConnectionStrings, ToMySqlTakesTheAccessPasswordWhole) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchFolder dir;
    struct Case {
        std::string filePassword, given;
        bool opens;
    };
    // The second case would open if ";Mode=Read" were split off as a key, leaving the right
    // password. The last gives only the part before ";", so it would open if the stored password
    // had been cut to "pa".
    for (const Case& c :
         {Case{"password", "password", true}, Case{"password", "password;Mode=Read", false},
          Case{"pa;ss\"wo'rd ", "pa;ss\"wo'rd ", true}, Case{"pa;ss\"wo'rd ", "pa", false}}) {
        SCOPED_TRACE(c.filePassword + " / " + c.given);
        const fs::path file = dir / "locked.mdb";
        // Every case reuses this path, so the file locked with the previous password has to go
        // first.
        fs::remove(file);
        ASSERT_EQ(cliRun("copy-mdb " + q(corpus / "jet4/numericV2000.mdb") + " " + q(file),
                         "VELUNDER_NEW_ACCESS_PASSWORD=" + shellQuote(c.filePassword))
                      .status,
                  0);
        const std::string env = "VELUNDER_ACCESS_PASSWORD=" + shellQuote(c.given);
        RunResult tables = cliRun("tables " + q(file), env);
        RunResult r = cliRun("to-mysql --script-only --database n --file " + q(file), env);
        EXPECT_EQ(r.status, c.opens ? 0 : 1) << r.out;
        EXPECT_EQ(tables.status, r.status) << "tables and to-mysql disagree: " << tables.out;
        if (!c.opens) {
            EXPECT_NE(r.out.find("password"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("ss\"wo"), std::string::npos) << "the password was shown";
        }
    }
}

TEST(ConnectionStrings, ToAccessWritesTheFileNamedWithThePasswordGiven) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    db.admin().execute("CREATE TABLE " + db.quoted() + ".t (id int PRIMARY KEY, v text)");
    db.admin().execute("INSERT INTO " + db.quoted() + ".t VALUES (1, 'one'), (2, NULL)");
    ScratchFolder dir;
    const fs::path file = dir / " x;Mode=Read.mdb";
    const std::string password = "p;w \"q' ";
    RunResult r = cliRun("to-access --database " + shellQuote(db.name()) + " --out " + q(file) +
                             " --host " + server.host + " --port " + std::to_string(server.port) +
                             " --user " + server.user,
                         "MYSQL_PWD=" + shellQuote(server.password) +
                             " VELUNDER_NEW_ACCESS_PASSWORD=" + shellQuote(password));
    ASSERT_EQ(r.status, 0) << r.out;
    // Comparing the whole listing catches a trimmed blank, a name cut at ";" and any extra file
    // left beside the database.
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{file.filename().string()});
    // An inherited password variable is dropped, so the refusal comes from giving no password at
    // all.
    RunResult locked = cliRun("export " + q(file) + " t", "env -u VELUNDER_ACCESS_PASSWORD");
    EXPECT_EQ(locked.status, 1) << locked.out;
    RunResult open =
        cliRun("export " + q(file) + " t", "VELUNDER_ACCESS_PASSWORD=" + shellQuote(password));
    EXPECT_EQ(open.status, 0) << open.out;
    EXPECT_EQ(lines(open.out).size(), 2u) << open.out;
    EXPECT_NE(open.out.find("\"one\""), std::string::npos) << open.out;
}
