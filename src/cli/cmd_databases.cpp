#include <fmt/core.h>

#include <memory>

#include "cli/Command.h"
#include "cli/ConnectionOptions.h"
#include "cli/StderrMessageSink.h"
#include "module/DataAccMySql.h"

namespace velunder::cli {

// Lists the databases the server shows to the user, one name per line, in the server's order.
Command registerDatabasesCommand(CLI::App& app) {
    auto options = std::make_shared<ConnectionOptions>();
    Command c;
    c.sub = app.add_subcommand("databases", "List the databases of a MySQL/MariaDB server");
    options->addTo(*c.sub);
    c.run = [options] {
        StderrMessageSink sink;
        auto module = CreateDataModAcMySql(sink);
        options->applyTo(*module);
        // No default database: a user without rights on the "mysql" database may still list.
        module->SetDatabaseName("");
        module->OnError = [&sink](const std::string& text) {
            sink.show("Cannot connect to the MySQL server: " + text);
        };
        if (!module->Connect()) {
            return kExitError;
        }
        for (const std::string& name : module->GetDatabaseList()) {
            fmt::print("{}\n", name);
        }
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
