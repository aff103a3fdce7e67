/*
 * Adds the "check" command, which opens the file, runs the structure check and reports on stderr:
 * problems first, then notes, then one summary line. Stdout stays empty, and the exit status
 * follows consistent().
 */
#include <fmt/core.h>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "jet/api/Checking.h"

namespace velunder::cli {

Command registerCheckCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand(
        "check", "Check the structure of an Access file; exit 0 only when consistent");
    // The action runs after this function has returned, so the option values live in shared
    // pointers that the lambda copies.
    auto file = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access .mdb or .accdb file")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.run = [file, access] {
        jet::Database db = openAccessFile(*file, *access);
        jet::CheckReport r = jet::checkDatabase(db);
        for (const auto& p : r.problems) {
            fmt::print(stderr, "{}: {}\n", *file, p);
        }
        for (const auto& n : r.notes) {
            fmt::print(stderr, "{}: note: {}\n", *file, n);
        }
        // A consistent file with two notes ends in "consistent, 2 notes"; an inconsistent one with
        // three problems and no notes ends in "3 problems".
        fmt::print(stderr, "{}: {} pages, {} tables, {} rows, {} long values: {}{}\n", *file,
                   r.pages, r.tables, r.rows, r.longValues,
                   r.consistent() ? "consistent" : fmt::format("{} problems", r.problems.size()),
                   r.notes.empty() ? "" : fmt::format(", {} notes", r.notes.size()));
        return r.consistent() ? kExitOk : kExitError;
    };
    return c;
}

}  // namespace velunder::cli
