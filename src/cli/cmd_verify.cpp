/*
 * Registers the verify subcommand, which connects to the server and hands the Access file and the
 * open connection to printReceipt, whose answer becomes the exit status. It converts nothing: the
 * module serves only to make the connection.
 */
#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/ConnectionOptions.h"
#include "cli/StderrMessageSink.h"
#include "cli/VerifyReceipt.h"
#include "module/DataAccMySql.h"

namespace velunder::cli {

namespace {

// Shared with run, since CLI11 fills it after registration has returned.
struct VerifyOptions {
    ConnectionOptions connection;
    std::string file;
    std::string database;
};

}  // namespace

// Compares an Access file with a MySQL database table by table: row counts and column digests.
Command registerVerifyCommand(CLI::App& app) {
    auto o = std::make_shared<VerifyOptions>();
    Command c;
    c.sub = app.add_subcommand("verify",
                               "Check that an Access file and a MySQL database hold the same rows");
    c.sub->add_option("--file", o->file, "The Access file (.mdb or .accdb)")->required();
    c.sub->add_option("--database", o->database, "The MySQL database")->required();
    o->connection.addTo(*c.sub);
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.run = [o, access]() -> int {
        // The password is settled before the server is contacted, so a failure here leaves the
        // server untouched.
        const std::optional<std::string> accessPassword = access->passwordFor(o->file);
        StderrMessageSink sink;
        auto module = CreateDataModAcMySql(sink);
        o->connection.applyTo(*module);
        // Follows applyTo so that it overrides any name set there; the database to compare is
        // passed to printReceipt instead.
        module->SetDatabaseName("");
        module->OnError = [&sink](const std::string& text) {
            sink.show("Cannot connect to the MySQL server: " + text);
        };
        // Without a connection there is nothing to compare, so no receipt is printed.
        if (!module->Connect()) {
            return kExitError;
        }
        announceCluster(*module);
        return printReceipt(o->file, module->TheSqlConnection, o->database, accessPassword)
                   ? kExitOk
                   : kExitError;
    };
    return c;
}

}  // namespace velunder::cli
