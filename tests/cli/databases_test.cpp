// velunder-cli databases, run as a user would run it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "TestEnv.h"

extern char** environ;

using velunder::test::ScratchDatabase;
using velunder::test::ServerSettings;

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with the arguments and MYSQL_PWD set to `password` (unset when null), stdin
// from /dev/null; collects its exit status and output.
CliRun runCli(const std::vector<std::string>& args, const char* password) {
    if (password) {
        setenv("MYSQL_PWD", password, 1);
    } else {
        unsetenv("MYSQL_PWD");
    }
    auto dir = std::filesystem::temp_directory_path();
    auto tag = std::to_string(::getpid());
    auto outPath = dir / ("vt_cli_out_" + tag);
    auto errPath = dir / ("vt_cli_err_" + tag);

    std::vector<std::string> argv = {VELUNDER_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    CliRun r;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("MYSQL_PWD");
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

std::vector<std::string> conn(const ServerSettings& s) {
    return {"databases", "--host", s.host, "--port", std::to_string(s.port), "--user", s.user};
}

TEST(CliDatabases, ListsOneNamePerLineWithThePasswordFromTheEnvironment) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    ScratchDatabase db(s, " blank-and`tick");
    CliRun r = runCli(conn(s), s.password.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nmysql\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + db.name() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(CliDatabases, WrongPasswordIsOneMessageAndNeverShowsThePassword) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    const std::string wrong = "Secret-" + s.password;
    CliRun r = runCli(conn(s), wrong.c_str());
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
    for (const Case& c :
         {Case{{"databases", "--port", "abc"}, "not 'abc'"},
          Case{{"databases", "--port", "3306x"}, "not '3306x'"},
          Case{{"databases", "--port", "0"}, "not '0'"},
          Case{{"databases", "--password", "secret"}, "never given on the command line"},
          Case{{"databases", "--password=secret"}, "never given on the command line"},
          Case{{"databases", "-psecret"}, "never given on the command line"}}) {
        CliRun r = runCli(c.args, nullptr);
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
    std::string command = velunder::test::shellQuote(VELUNDER_CLI_PATH);
    for (const auto& a : conn(s)) {
        command += " " + velunder::test::shellQuote(a);
    }
    setenv("MYSQL_PWD", s.password.c_str(), 1);
    velunder::test::CommandResult r = velunder::test::runCommand(command + " 2>&1 >/dev/full");
    unsetenv("MYSQL_PWD");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write to standard output"), std::string::npos) << r.out;
}

TEST(CliDatabases, UnreachableServerIsOneMessage) {
    CliRun r = runCli({"databases", "--host", "127.0.0.1", "--port", "1"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't connect to server on '127.0.0.1'"), std::string::npos) << r.err;
}

}  // namespace
