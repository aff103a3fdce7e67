#include "cli/Command.h"

namespace velunder::cli {

// Placeholder until the MySQL layer lands: lists nothing.
Command registerDatabasesCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("databases", "List the databases of a MySQL/MariaDB server");
    c.run = [] { return kExitError; };
    return c;
}

}  // namespace velunder::cli
