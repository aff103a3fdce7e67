// velunder-cli: copies databases between MySQL/MariaDB and Access files from the command line.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

#include "cli/Command.h"
#include "cli/Interruption.h"
#include "common/Exception.h"

using namespace velunder::cli;

namespace {

// What stdio still holds is written only now: a full disk or a device that refuses the output
// shows here, and the output is then incomplete however the command itself ended.
int finishStandardOutput(int status) {
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const int error = errno;
    if (failed) {
        fmt::print(stderr, "Exception--cannot write to standard output: {}\n",
                   error != 0 ? std::strerror(error) : "write error");
        return kExitError;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    removeTemporariesWhenInterrupted();
    CLI::App app{"Velunder: copies databases between MySQL/MariaDB and Microsoft Access files",
                 "velunder-cli"};
    app.set_version_flag("--version", std::string("velunder-cli ") + VELUNDER_VERSION);
    app.require_subcommand(1);

    std::vector<Command> commands;
    commands.push_back(registerDatabasesCommand(app));
    commands.push_back(registerToAccessCommand(app));
    commands.push_back(registerTablesCommand(app));
    commands.push_back(registerSchemaCommand(app));
    commands.push_back(registerExportCommand(app));
    commands.push_back(registerCheckCommand(app));
    commands.push_back(registerCopyMdbCommand(app));
    commands.push_back(registerToMySqlCommand(app));
    commands.push_back(registerVerifyCommand(app));
    commands.push_back(registerQueriesCommand(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    try {
        for (auto& c : commands) {
            if (c.sub && c.sub->parsed()) {
                return finishStandardOutput(c.run());
            }
        }
    } catch (const std::system_error& e) {
        // A failed write names no file; when standard output has failed, that is the one.
        if (std::ferror(stdout) != 0) {
            fmt::print(stderr, "Exception--cannot write to standard output: {}\n",
                       e.code().message());
        } else {
            fmt::print(stderr, "{}\n", velunder::errorText(e));
        }
        std::fflush(stdout);
        return kExitError;
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", velunder::errorText(e));
        std::fflush(stdout);  // already failing; a second message about the output adds nothing
        return kExitError;
    }
    return kExitUsage;
}
