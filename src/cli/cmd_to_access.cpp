/*
 * Registers the to-access subcommand and holds its whole run. CLI11 fills a shared ToAccessOptions
 * while parsing; run then checks the combinations the parser lets through, tries the file named by
 * --into, connects to the server, sets up the module and converts the databases in turn. Messages
 * reach the exit status through the sink and receipts through the clean flag, while notices reach
 * neither. Settings and handlers go on the module before ConvertToAccess, and the handler for the
 * start of a conversion is wrapped, so one set earlier still runs.
 */
#include <fmt/core.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "adox/JetSession.h"
#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/ConnectionOptions.h"
#include "cli/ProgressBar.h"
#include "cli/StderrMessageSink.h"
#include "cli/VerifyReceipt.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"

namespace velunder::cli {

namespace {

// The parsed command line. An empty string stands for an option that was not given, which is how
// run tells the modes apart.
struct ToAccessOptions {
    ConnectionOptions connection;
    std::string database;
    std::string databases;
    std::string out;
    std::string outDir;
    std::string accessVersion = "2000";
    std::string into;
    std::string existing = "fail";
    AccessPasswordOption access;
    bool structureOnly = false;
    bool verify = false;
    bool noRelationships = false;
    bool allTypes = false;
    bool viewsAsTables = false;
};

// Splits at commas and drops empty pieces, so "a,,b," gives a and b. Blanks are kept as part of a
// name, and a repeated name stays repeated.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> names;
    std::stringstream in(text);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

}  // namespace

// One database into one new Access file, or several, each into its own file in a folder.
Command registerToAccessCommand(CLI::App& app) {
    // The parser keeps references into this object and run reads it later, so it is shared with
    // the lambda and outlives this function.
    auto o = std::make_shared<ToAccessOptions>();
    Command c;
    c.sub = app.add_subcommand(
        "to-access", "Copy MySQL databases into new Access files, or add them to one that exists");
    auto* db = c.sub->add_option("--database", o->database, "The database to copy");
    auto* dbs = c.sub->add_option("--databases", o->databases,
                                  "Several databases, separated by commas, each into its own file");
    db->excludes(dbs);
    auto* out = c.sub->add_option("--out", o->out, "The Access file to create (with --database)");
    auto* outDir =
        c.sub->add_option("--out-dir", o->outDir, "The folder for the files (with --databases)");
    auto* into = c.sub->add_option(
        "--into", o->into,
        "An Access file that exists, to add the tables to, keeping all it holds (with --database)");
    // needs works one way only: --out without --database is refused while parsing, but --database
    // without --out gets through, so run has to check for that itself.
    out->needs(db);
    outDir->needs(dbs);
    into->needs(db);
    into->excludes(out);
    into->excludes(outDir);
    c.sub
        ->add_option("--existing", o->existing,
                     "With --into, a table the file already has: fail (default), replace, append")
        ->check(CLI::IsMember({"fail", "replace", "append"}));
    auto* version =
        c.sub
            ->add_option("--access-version", o->accessVersion,
                         "2000 (Access 2000/XP, .mdb), 97 (.mdb), 2007 or 2016 (.accdb)")
            ->check(CLI::IsMember({"2000", "97", "2007", "2016"}));
    // The file added to keeps its own version.
    version->excludes(into);
    c.sub->add_flag("--structure-only", o->structureOnly, "Create the tables without their rows");
    c.sub->add_flag("--verify", o->verify,
                    "Compare each file with its database afterwards and print the receipt");
    c.sub->add_flag("--no-relationships", o->noRelationships,
                    "Leave the foreign keys out: no relationships in the Access files");
    c.sub->add_flag("--all-types", o->allTypes,
                    "Convert every column type (enum, set, bit, binary, json, spatial, unsigned, "
                    "long decimals, times past a day) instead of refusing those Access lacks");
    c.sub->add_flag("--views-as-tables", o->viewsAsTables,
                    "Copy every view as a table of its rows instead of a saved query");
    o->connection.addTo(*c.sub);
    o->access.addTo(*c.sub);
    c.run = [o]() -> int {
        std::vector<std::string> names;
        // From here on exactly one mode holds: a single database with a file to create or add to,
        // or a list with a folder. The parser has already refused both options together.
        if (!o->database.empty()) {
            if (o->out.empty() && o->into.empty()) {
                fmt::print(
                    stderr,
                    "to-access: --database needs --out FILE (.mdb, .accdb for 2007 and 2016) or "
                    "--into FILE\n");
                return kExitUsage;
            }
            names.push_back(o->database);
        } else if (!o->databases.empty()) {
            if (o->outDir.empty()) {
                fmt::print(stderr, "to-access: --databases needs --out-dir DIR\n");
                return kExitUsage;
            }
            names = splitList(o->databases);
        } else {
            fmt::print(stderr, "to-access: name a database with --database or --databases\n");
            return kExitUsage;
        }

        if (o->verify && !o->into.empty()) {
            // The receipt compares a file with one database; a file added to holds more.
            fmt::print(stderr,
                       "to-access: --verify compares a new file with its database; not "
                       "with --into\n");
            return kExitUsage;
        }
        if (o->verify && o->structureOnly) {
            fmt::print(stderr,
                       "to-access: --verify compares copied rows; not with --structure-only\n");
            return kExitUsage;
        }

        // The file added to must be there, and opens with its password, before the server is
        // asked for anything; it keeps its version and password.
        std::optional<jet::JetVersion> intoVersion;
        std::string intoPassword;
        if (!o->into.empty()) {
            std::error_code ec;
            // symlink_status does not follow a link, so a link whose target is gone counts as
            // existing and goes on to the opening below. The error_code overload reports a failure
            // without throwing.
            if (!std::filesystem::exists(std::filesystem::symlink_status(o->into, ec))) {
                fmt::print(stderr,
                           "to-access: --into names \"{}\", which does not exist; use --out to "
                           "make a new file\n",
                           o->into);
                return kExitUsage;
            }
            // Both the password lookup and the opening can throw, and either ends the command here
            // with an error status. The opened database is a temporary that is destroyed once its
            // version has been read.
            try {
                intoPassword = o->access.passwordFor(o->into).value_or(std::string());
                intoVersion = openAccessFile(o->into, o->access).version();
            } catch (const std::exception& e) {
                fmt::print(stderr, "to-access: {}\n", errorText(e));
                return kExitError;
            }
        }

        StderrMessageSink sink;
        auto module = CreateDataModAcMySql(sink);
        o->connection.applyTo(*module);
        // Set before Connect, so that a failed connection is reported through the sink with this
        // prefix.
        module->OnError = [&sink](const std::string& text) {
            sink.show("Cannot connect to the MySQL server: " + text);
        };
        if (!module->Connect()) {
            return kExitError;
        }
        announceCluster(*module);
        // The version and password for a new file come first; with --into the block below
        // overwrites both with those of the existing file. The default "2000" therefore has no
        // effect on a file added to.
        module->EngineType = adox::engineTypeOf(accessVersionOption(o->accessVersion));
        module->AccessPassword = newFilePassword().value_or(std::string());
        if (intoVersion) {
            module->EngineType = adox::engineTypeOf(*intoVersion);
            module->AccessPassword = intoPassword;
            module->IntoExisting.enabled = true;
            // The parser admits just three words, so the last arm stands for "fail", which is also
            // the default.
            module->IntoExisting.onClash = o->existing == "replace"  ? ExistingTable::Replace
                                           : o->existing == "append" ? ExistingTable::Append
                                                                     : ExistingTable::Fail;
        }
        module->CopyRelationships = !o->noRelationships;
        module->ConvertAllTypes = o->allTypes;
        module->ViewsAsTables = o->viewsAsTables;
        ProgressBar bar(*module, sink);
        // Remarks (a foreign key left out, a relationship the rows do not let Access enforce)
        // are printed but are no failure: every table and row is in the file.
        module->OnNotice = [&bar](const std::string& text) {
            bar.clear();
            fmt::print(stderr, "{}\n", text);
        };
        // A conversion begins once its file is made; only such a file is this run's to verify.
        bool began = false;
        // The handler already in place is saved and called from the new one. It may be unset, and
        // calling an empty std::function would throw, hence the test.
        auto showBegin = module->OnConvertBegin;
        module->OnConvertBegin = [&](TDataModAbstract* m, const std::string& db, int tables) {
            began = true;
            if (showBegin) {
                showBegin(m, db, tables);
            }
        };
        // Stays true until a receipt reports a difference, and then stays false for the rest of
        // the run.
        bool clean = true;
        for (const auto& database : names) {
            // Reset for each database, so that a conversion that never starts is not verified on
            // the strength of the one before it.
            began = false;
            // With --databases the module picks the file name in the folder; with --database it is
            // --out, or --into when that was given. For example, --database shop --into old.mdb
            // gives old.mdb.
            const std::string file = o->database.empty() ? module->FileInFolder(database, o->outDir)
                                     : o->into.empty()   ? o->out
                                                         : o->into;
            // An empty name skips this database only; the loop goes on with the next.
            if (file.empty()) {
                continue;  // said why
            }
            try {
                // A failure that the conversion handles itself lets the loop continue to the next
                // database. An exception that escapes ends the command, and the databases after it
                // are not attempted.
                module->ConvertToAccess(database, file, o->structureOnly);
            } catch (const std::exception& e) {
                // Not caught by the conversion: it ends here, as it would in the window.
                bar.clear();
                fmt::print(stderr, "{}\n", errorText(e));
                return kExitError;
            }
            // A file dropped unfinished leaves the name to what had it before: not this run's.
            if (o->verify && began && !module->NewFileDropped()) {
                // With several databases a heading tells which receipt belongs to which pair; a
                // single one needs none.
                if (names.size() > 1) {
                    fmt::print("{} -> {}\n", database, file);
                }
                // printReceipt stands to the left of &&, so it runs even when an earlier receipt
                // has failed. The other way round, short-circuiting would skip the later receipts.
                clean = printReceipt(file, module->TheSqlConnection, database,
                                     module->AccessPassword.empty()
                                         ? std::nullopt
                                         : std::optional<std::string>(module->AccessPassword)) &&
                        clean;
            }
        }
        // One counted message or one failed receipt is enough for an error status, even if the
        // other databases were copied.
        return sink.count() > 0 || !clean ? kExitError : kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
