// velunder-cli databases, run as a user would run it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"

using velunder::test::CliOutcome;
using velunder::test::ScratchDatabase;
using velunder::test::ServerSettings;

namespace {

// The program with the arguments and MYSQL_PWD set to `password` (unset when null).
CliOutcome runCli(const std::vector<std::string>& args, const char* password) {
    // The null test comes first because a std::string cannot be built from a null pointer. An
    // empty string still counts as a value, so "" sets the variable to nothing while null removes
    // it.
    return velunder::test::runCli(
        args, {{"MYSQL_PWD", password ? std::optional<std::string>(password) : std::nullopt}});
}

// The subcommand goes in front of the connection options, so the result is a whole argument list
// for runCli.
std::vector<std::string> conn(const ServerSettings& s) {
    std::vector<std::string> args = velunder::test::serverArgs(s);
    args.insert(args.begin(), "databases");
    return args;
}

TEST(CliDatabases, ListsOneNamePerLineWithThePasswordFromTheEnvironment) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    // The blank and the backtick show that a name is printed raw, neither trimmed nor quoted.
    ScratchDatabase db(s, " blank-and`tick");
    CliOutcome r = runCli(conn(s), s.password.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    // A newline on both sides makes this match a whole line, not part of a longer name; it also
    // means the name cannot be the first line printed.
    EXPECT_NE(r.out.find("\nmysql\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + db.name() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(CliDatabases, WrongPasswordIsOneMessageAndNeverShowsThePassword) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    // Prefixing the real password gives one that differs from it and is not empty, whatever the
    // server's password is.
    const std::string wrong = "Secret-" + s.password;
    CliOutcome r = runCli(conn(s), wrong.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Access denied for user '" + s.user + "'"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find(wrong), std::string::npos);
}

TEST(CliDatabases, BadUsageExitsWithTwoAndRepeatsNoPassword) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The ports are no number, a number with a trailing letter, and a number below the valid
    // range; the rest are three spellings of a password option.
    for (const Case& c :
         {Case{{"databases", "--port", "abc"}, "not 'abc'"},
          Case{{"databases", "--port", "3306x"}, "not '3306x'"},
          Case{{"databases", "--port", "0"}, "not '0'"},
          Case{{"databases", "--password", "secret"}, "never given on the command line"},
          Case{{"databases", "--password=secret"}, "never given on the command line"},
          Case{{"databases", "-psecret"}, "never given on the command line"}}) {
        CliOutcome r = runCli(c.args, nullptr);
        EXPECT_EQ(r.status, 2) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliDatabases, FullStandardOutputIsAnError) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full is absent";
    }
    // A shell string is needed here for the redirections, so each argument is quoted by hand.
    std::string command = velunder::test::cli();
    for (const auto& a : conn(s)) {
        command += " " + velunder::test::shellQuote(a);
    }
    setenv("MYSQL_PWD", s.password.c_str(), 1);
    // The order matters: stderr first joins the captured output, then stdout alone moves to
    // /dev/full. Reversed, the message would be lost too.
    velunder::test::CommandResult r = velunder::test::runCommand(command + " 2>&1 >/dev/full");
    unsetenv("MYSQL_PWD");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write to standard output"), std::string::npos) << r.out;
}

TEST(CliDatabases, UnreachableServerIsOneMessage) {
    CliOutcome r = runCli({"databases", "--host", "127.0.0.1", "--port", "1"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't connect to server on '127.0.0.1'"), std::string::npos) << r.err;
}

}  // namespace
