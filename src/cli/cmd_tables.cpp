/*
 * Adds the tables subcommand, which opens the Access file and prints the names from tableNames in
 * one write at the end.
 */
#include <fmt/core.h>

#include "cli/AccessFile.h"
#include "cli/Command.h"

namespace velunder::cli {

Command registerTablesCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("tables", "List the user tables of an Access file, one per line");
    // Shared ownership keeps the string alive: CLI11 writes it while parsing, after this function
    // has returned.
    auto file = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access .mdb or .accdb file")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.run = [file, access] {
        jet::Database db = openAccessFile(*file, *access);
        std::string out;
        for (const auto& name : db.tableNames()) {
            out += name;
            out.push_back('\n');
        }
        fmt::print("{}", out);
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
