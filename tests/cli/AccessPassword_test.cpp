// The database password of an Access file on the command line: from VELUNDER_ACCESS_PASSWORD, or
// typed at the terminal without echo after --access-password; never a command-line value.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "CliRun.h"
#include "DatabasePassword.h"
#include "TerminalRun.h"

using namespace velunder::test;

namespace {

// Gives each test a temporary directory of its own with one password-protected database in it.
// SetUp creates both before the test body runs, cliWithout builds command lines that cannot pick
// up a password from the environment, and TearDown deletes the directory with whatever the test
// added.
class AccessPassword : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string; after the call it holds the real directory name.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velunder-password-XXXXXX").string();
        // A failure returns from here with dir_ still empty, which is how TearDown knows that
        // there is nothing to remove.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        locked = (dir_ / "locked.mdb").string();
        makeProtectedFile(locked, kPassword);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    // The dollar sign, semicolon and single quote all mean something to a shell, so the password
    // arrives intact only if each step quotes it properly.
    static constexpr const char* kPassword = "Pa$s;w'd";
    // The command line of the CLI with no password in its environment.
    static std::string cliWithout(const std::string& args) {
        // env -u drops a variable inherited from the caller's shell, which could otherwise supply
        // a password where the test expects a prompt or an error.
        return "env -u VELUNDER_ACCESS_PASSWORD " + cli() + " " + args;
    }
    std::string locked;

  private:
    std::filesystem::path dir_;
};

TEST_F(AccessPassword, TypedAtTheTerminalWithoutEcho) {
    const std::string f = shellQuote(locked);
    // Each string ends where the quoted path is appended: as a positional argument in the first,
    // as the value of --file in the second.
    for (const char* command : {"tables --access-password ",
                                "to-mysql --script-only --database db --access-password --file "}) {
        SCOPED_TRACE(command);
        RunResult typed = runOnTerminal(cliWithout(command + f), "Database password of", kPassword);
        EXPECT_EQ(typed.status, 0) << typed.out;
        EXPECT_NE(typed.out.find("Items"), std::string::npos) << typed.out;
        EXPECT_EQ(typed.out.find(kPassword), std::string::npos) << "echoed: " << typed.out;
    }

    // The wrong password is the first four characters of the right one, so a comparison that
    // stopped at the shorter length would show up here.
    RunResult wrong =
        runOnTerminal(cliWithout("tables --access-password " + f), "Database password of", "Pa$s");
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("The database password typed for " + locked + " is wrong."),
              std::string::npos)
        << wrong.out;
}

TEST_F(AccessPassword, NeverAnArgumentAndEachWayOfGivingItIsNamed) {
    const std::string f = shellQuote(locked);
    // Both spellings are refused with status 2, the status for wrong usage, and the message must
    // not repeat the value.
    for (const std::string& args :
         {"tables --access-password=secret " + f, "tables --access-password secret " + f}) {
        RunResult value = run(cliWithout(args) + " 2>&1");
        EXPECT_EQ(value.status, 2) << value.out;
        EXPECT_EQ(value.out.find("secret"), std::string::npos) << value.out;
        EXPECT_NE(value.out.find("never given on the command line"), std::string::npos)
            << value.out;
    }

    // Without a terminal to ask at, the environment variable is named instead.
    RunResult noTerminal =
        run("setsid -w " + cliWithout("tables --access-password " + f) + " </dev/null 2>&1");
    // setsid starts a new session, which has no controlling terminal, and -w waits so that the
    // command's own exit status comes back. With stdin from /dev/null as well, there is nowhere to
    // ask.
    EXPECT_EQ(noTerminal.status, 1) << noTerminal.out;
    EXPECT_NE(noTerminal.out.find("no terminal"), std::string::npos) << noTerminal.out;
    EXPECT_NE(noTerminal.out.find("VELUNDER_ACCESS_PASSWORD"), std::string::npos);

    RunResult none = run(cliWithout("tables " + f) + " 2>&1");
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("--access-password"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("VELUNDER_ACCESS_PASSWORD"), std::string::npos) << none.out;

    // The variable opens the file for every command, the export into MySQL too.
    const std::string env = "VELUNDER_ACCESS_PASSWORD=" + shellQuote(kPassword) + " ";
    // Uses cli() directly, as the env -u of cliWithout would remove the variable just set in front
    // of it.
    RunResult tables = run(env + cli() + " tables " + f + " 2>&1");
    EXPECT_EQ(tables.status, 0) << tables.out;
    // Because stderr is merged in, the exact match also shows that no message was printed beside
    // the table list.
    EXPECT_EQ(tables.out, "Items\n");
    RunResult script =
        run(env + cli() + " to-mysql --script-only --database db --file " + f + " 2>&1");
    EXPECT_EQ(script.status, 0) << script.out;
    EXPECT_NE(script.out.find("CREATE TABLE `Items`"), std::string::npos) << script.out;

    // A file without a password asks for none.
    const std::string plain = locked + ".plain.mdb";
    // The name extends the path of the locked file, so this database lies in the same directory
    // and TearDown removes it too.
    velunder::jet::DatabaseWriter(plain, velunder::jet::JetVersion::Jet4).close();
    RunResult open =
        run("setsid -w " + cliWithout("tables --access-password " + shellQuote(plain)) +
            " </dev/null 2>&1");
    // Neither a terminal nor the variable can supply a password here, so status 0 means that the
    // option alone does not make the program ask.
    EXPECT_EQ(open.status, 0) << open.out;
}

}  // namespace
