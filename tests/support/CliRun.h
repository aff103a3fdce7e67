#pragma once

// Running velunder-cli from a test: as a shell command (run, cli, cliCommand) or straight from
// its arguments (runCli), with the test server's login where the command needs one.
// VELUNDER_CLI names the program; each test target that runs it defines that.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ShellCommand.h"
#include "TestEnv.h"

extern char** environ;

namespace velunder::test {

using RunResult = CommandResult;

inline RunResult run(const std::string& command) {
    return runCommand(command);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& corpus) {
    std::vector<std::filesystem::path> files;
    for (const char* sub : {"jet3", "jet4"}) {
        if (!std::filesystem::is_directory(corpus / sub)) {
            continue;
        }
        for (const auto& e : std::filesystem::directory_iterator(corpus / sub)) {
            if (e.path().extension() == ".mdb") {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string cli() {
    return shellQuote(VELUNDER_CLI);
}

// The program with `args` (already quoted) after the variable assignments `env`, its error output
// merged into its output.
inline RunResult cliRun(const std::string& args, const std::string& env = "") {
    return run(env + " " + cli() + " " + args + " 2>&1");
}

// The server's options for a shell command line: " --host H --port P --user U".
inline std::string serverOptions(const ServerSettings& s) {
    return " --host " + shellQuote(s.host) + " --port " + std::to_string(s.port) + " --user " +
           shellQuote(s.user);
}

// The same as separate arguments.
inline std::vector<std::string> serverArgs(const ServerSettings& s) {
    return {"--host", s.host, "--port", std::to_string(s.port), "--user", s.user};
}

// The server's options, its password put into MYSQL_PWD of this process: every command the
// test runs afterwards logs in with it.
inline std::string serverLogin(const ServerSettings& s) {
    ::setenv("MYSQL_PWD", s.password.c_str(), 1);
    return serverOptions(s);
}

inline std::vector<std::string> serverLoginArgs(const ServerSettings& s) {
    ::setenv("MYSQL_PWD", s.password.c_str(), 1);
    return serverArgs(s);
}

// The program with `args` (already quoted) as one shell command; with a server, its login given
// to this command alone.
inline std::string cliCommand(const std::string& args, const ServerSettings* server = nullptr) {
    if (!server) {
        return cli() + " " + args;
    }
    return "MYSQL_PWD=" + shellQuote(server->password) + " " + cli() + " " + args +
           serverOptions(*server);
}

// Exit status and the two outputs of one run, apart.
struct CliOutcome {
    int status = -1;  // -1 when it could not run or did not exit normally
    std::string out;
    std::string err;
};

namespace detail {

inline std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two files of this process's own for a child's standard output and error, removed afterwards.
struct OutputFiles {
    std::filesystem::path out = processTempDir("velunder-cli-run") / "stdout";
    std::filesystem::path err = processTempDir("velunder-cli-run") / "stderr";
    CliOutcome collect(int status) const {
        CliOutcome r{status, fileBytes(out), fileBytes(err)};
        std::error_code ignored;
        std::filesystem::remove(out, ignored);
        std::filesystem::remove(err, ignored);
        return r;
    }
};

}  // namespace detail

// A shell command with its standard error kept apart from its output.
inline CliOutcome runApart(const std::string& command) {
    const detail::OutputFiles files;
    const RunResult r = runCommand(command + " 2>" + shellQuote(files.err.string()) + " >" +
                                   shellQuote(files.out.string()));
    return files.collect(r.status);
}

// Variables to set (or, without a value, to remove) for one child only.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The program with these arguments, no shell between, stdin from /dev/null.
inline CliOutcome runCli(std::vector<std::string> args, const EnvChanges& changes = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
            return entry.rfind(c.first + "=", 0) == 0;
        });
        if (!changed) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    args.insert(args.begin(), VELUNDER_CLI);
    const auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (auto& s : v) {
            p.push_back(s.data());
        }
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    const detail::OutputFiles files;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return files.collect(status);
}

}  // namespace velunder::test
