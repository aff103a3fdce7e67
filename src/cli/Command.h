#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace velunder::cli {

// Exit status of the command line: 0 done, 1 the work reported an error, 2 bad usage.
enum ExitStatus : int { kExitOk = 0, kExitError = 1, kExitUsage = 2 };

// Each command adds its subcommand to the app and sets `run`, which the main routine calls when
// that subcommand was chosen.
struct Command {
    CLI::App* sub = nullptr;
    std::function<int()> run;
};

// One function per command, defined in the command's own file (cmd_<name>.cpp) and called from
// main.cpp. Add a line here and in main.cpp for a new command.
Command registerDatabasesCommand(CLI::App& app);
Command registerToAccessCommand(CLI::App& app);
Command registerTablesCommand(CLI::App& app);
Command registerSchemaCommand(CLI::App& app);
Command registerExportCommand(CLI::App& app);
Command registerCheckCommand(CLI::App& app);
Command registerCopyMdbCommand(CLI::App& app);
Command registerToMySqlCommand(CLI::App& app);
Command registerVerifyCommand(CLI::App& app);
Command registerQueriesCommand(CLI::App& app);

}  // namespace velunder::cli
