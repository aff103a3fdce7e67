#include <fmt/core.h>

#include <memory>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "jet/api/Reading.h"
#include "jet/api/Writing.h"

namespace velunder::cli {

Command registerCopyMdbCommand(CLI::App& app) {
    Command c;
    c.sub =
        app.add_subcommand("copy-mdb",
                           "Copy an Access file into a new Access file: tables, relationships, "
                           "queries and, in the same format, forms, reports, macros and modules");
    auto source = std::make_shared<std::string>();
    auto target = std::make_shared<std::string>();
    auto version = std::make_shared<std::string>("2000");
    auto noRelationships = std::make_shared<bool>(false);
    c.sub->add_option("SRC", *source, "Access .mdb or .accdb file to read")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.sub->add_option("DST", *target, "new Access file (.mdb, or .accdb for 2007 and 2016)")
        ->required();
    c.sub
        ->add_option("--access-version", *version,
                     "format of the new file: 2000, 97, 2007 or 2016 (the last two .accdb)")
        ->check(CLI::IsMember({"2000", "97", "2007", "2016"}));
    c.sub->add_flag("--no-relationships", *noRelationships,
                    "Leave the relationships between the tables out of the copy");
    c.run = [source, target, version, access, noRelationships] {
        jet::Database db = openAccessFile(*source, *access);
        const jet::JetVersion v = accessVersionOption(*version);
        jet::CopyOptions options;
        options.password = newFilePassword();  // unset: the copy keeps the source's password
        options.relationships = !*noRelationships;
        // Remarks, not failures: every row and table is in the copy.
        options.notice = [](const std::string& text) { fmt::print(stderr, "{}\n", text); };
        // What of the file stays behind (Access's objects going into another format, queries
        // reading what is not copied) is named through the notices.
        jet::copyDatabase(db, *target, v, options);
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
