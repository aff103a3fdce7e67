// velunder-cli: copies databases between MySQL/MariaDB and Access files from the command line.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <exception>
#include <vector>

#include "cli/Command.h"
#include "common/Exception.h"

using namespace velunder::cli;

int main(int argc, char** argv) {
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
                return c.run();
            }
        }
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", velunder::errorText(e));
        return kExitError;
    }
    return kExitUsage;
}
