/*
 * Registers the to-mysql subcommand, which exports one Access file through the module in one of
 * two ways. With --script-only the edit hook prints the script and stops the export, and no
 * connection is made here. Otherwise run connects first, may let the user edit the script in that
 * same hook, and reports the copying through ExportProgress. Errors go through ErrorSink, whose
 * count decides the exit status together with the receipt; notices are printed without being
 * counted. The hooks must be in place before ConvertToServer, which calls them.
 */
#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/ConnectionOptions.h"
#include "cli/ExportProgress.h"
#include "cli/ScriptEditor.h"
#include "cli/VerifyReceipt.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "mysql/ScriptSplitter.h"

namespace velunder::cli {

namespace {

// Filled by CLI11 while parsing and read by run afterwards, so it lives in a shared pointer that
// the lambda holds.
struct ToMySqlOptions {
    std::string file;
    std::string database;
    std::string tableType = "MyISAM";
    bool structureOnly = false;
    bool scriptOnly = false;
    bool review = false;
    bool verify = false;
    bool noViews = false;
    bool noRelationships = false;
    bool addPrimaryKey = false;
};

// Messages of the module are errors: each is printed on stderr and counted for the exit status.
class ErrorSink : public MessageSink {
  public:
    explicit ErrorSink(ExportProgress& progress) : progress_(progress) {}
    void show(const std::string& text) override {
        // The progress display is interrupted before the text goes out, so that the message does
        // not run into it.
        progress_.interrupt();
        fmt::print(stderr, "{}\n", text);
        ++errors;
    }
    int errors = 0;

  private:
    // A reference, not a copy: the ExportProgress must outlive the sink, which is why run declares
    // it first.
    ExportProgress& progress_;
};

}  // namespace

// Exports an Access file into a new MySQL database: the script of CREATE statements, then rows.
Command registerToMySqlCommand(CLI::App& app) {
    auto options = std::make_shared<ConnectionOptions>();
    auto o = std::make_shared<ToMySqlOptions>();
    Command c;
    c.sub = app.add_subcommand("to-mysql", "Export an Access file into a new MySQL database");
    c.sub->add_option("--file", o->file, "The Access file (.mdb or .accdb)")->required();
    c.sub->add_option("--database", o->database, "The new MySQL database")->required();
    c.sub->add_option("--table-type", o->tableType, "MySQL table type")
        ->check(CLI::IsMember({"MyISAM", "InnoDB"}));
    c.sub->add_flag("--structure-only", o->structureOnly, "Create the tables, copy no rows");
    c.sub->add_flag("--script-only", o->scriptOnly, "Print the script and run nothing");
    c.sub->add_flag("--verify", o->verify,
                    "Compare the database with the file afterwards and print the receipt");
    c.sub->add_flag("--review", o->review,
                    "Edit the script in $VISUAL or $EDITOR first; what is saved runs");
    c.sub->add_flag("--no-views", o->noViews,
                    "Create no views for the file's saved select and union queries");
    c.sub->add_flag("--no-relationships", o->noRelationships,
                    "Leave the relationships out: no foreign keys in the new database");
    c.sub->add_flag("--add-primary-key", o->addPrimaryKey,
                    "Give each table without a primary key an invisible numbered key column");
    options->addTo(*c.sub);
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.run = [options, o, access] {
        // Checked before the password and the server, so a contradictory command line costs
        // nothing. Neither of those two options leaves copied rows to compare.
        if (o->verify && (o->structureOnly || o->scriptOnly)) {
            fmt::print(stderr,
                       "to-mysql: --verify compares copied rows; not with --structure-only or "
                       "--script-only\n");
            return kExitUsage;
        }
        // Asked before anything else, so a wrong one stops the command before the server is
        // touched.
        const std::optional<std::string> accessPassword = access->passwordFor(o->file);
        ExportProgress progress;
        ErrorSink sink(progress);
        auto module = CreateDataModAcMySql(sink);
        module->ExportViews = !o->noViews;
        module->CopyRelationships = !o->noRelationships;
        module->AddPrimaryKey = o->addPrimaryKey;
        module->OnNotice = [&progress](const std::string& text) {
            progress.interrupt();
            fmt::print(stderr, "{}\n", text);
        };
        if (o->scriptOnly) {
            // The hook borrows the edit step: it gets the finished script, prints it and clears
            // proceed so that nothing is run. The connection options are not applied in this
            // branch.
            module->OnEditSql = [&module](TDataModAbstract*, bool& proceed) {
                // Whoever runs the script runs it in the mode its literals are written for.
                fmt::print("SET SESSION sql_mode = '{}';\r\n{}", kScriptSqlMode, module->SqlScript);
                proceed = false;
            };
        } else {
            options->applyTo(*module);
            // Comes after applyTo, so this value replaces any database name set there.
            module->SetDatabaseName("");
            module->OnError = [&sink](const std::string& text) {
                sink.show("Cannot connect to the MySQL server: " + text);
            };
            if (!module->Connect()) {
                return kExitError;
            }
            announceCluster(*module);
            if (o->review) {
                // Three outcomes: no text back from the editor is an error and counts towards the
                // exit status; a script without a statement is only printed to stderr and does not
                // count; anything else replaces SqlScript and leaves proceed as it was.
                module->OnEditSql = [&](TDataModAbstract*, bool& proceed) {
                    auto edited = editScript(module->SqlScript);
                    if (!edited) {
                        sink.show("The editor did not finish cleanly; nothing was run.");
                        proceed = false;
                    } else if (mysql::splitScript(*edited).empty()) {
                        // Goes straight to stderr and not through the sink, so emptying the script
                        // is a way to call the export off without an error status from this
                        // message.
                        fmt::print(stderr, "The script holds no statement; nothing was run.\n");
                        proceed = false;
                    } else {
                        module->SqlScript = *edited;
                    }
                };
            }
            module->OnConvertBegin = [&](TDataModAbstract*, const std::string&, int tables) {
                progress.begin(tables);
            };
            module->OnTableBegin = [&](TDataModAbstract*, const std::string& name,
                                       std::int64_t rows,
                                       int number) { progress.table(name, rows, number); };
            module->OnRowCopied = [&](TDataModAbstract*, std::int64_t n) { progress.row(n); };
            module->OnConvertEnd = [&](TDataModAbstract*) { progress.end(); };
        }
        // The export begins once the file is open; only then is there a copy to verify.
        bool began = false;
        // Wraps the progress handler set above. With --script-only none was set here, so the saved
        // one may be empty and is tested before the call.
        auto showBegin = module->OnConvertBegin;
        module->OnConvertBegin = [&](TDataModAbstract* m, const std::string& db, int tables) {
            began = true;
            if (showBegin) {
                showBegin(m, db, tables);
            }
        };
        module->AccessPassword = accessPassword.value_or("");
        // Reports its errors through the sink, so the result shows in sink.errors and not in a
        // return value.
        module->ConvertToServer(o->database, o->file, o->tableType, o->structureOnly);
        bool clean = true;
        if (o->verify && began) {
            clean = printReceipt(o->file, module->TheSqlConnection, o->database, accessPassword);
        }
        // Counted errors and a failed receipt both give the error status; notices alone leave it
        // at success.
        return sink.errors > 0 || !clean ? kExitError : kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
