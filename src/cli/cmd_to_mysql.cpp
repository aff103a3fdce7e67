#include <fmt/core.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "adox/Catalog.h"
#include "cli/Command.h"
#include "cli/ConnectionOptions.h"
#include "cli/ExportProgress.h"
#include "cli/ScriptEditor.h"
#include "common/Exception.h"
#include "converter/DataAccMySql.h"
#include "mysql/ScriptSplitter.h"

namespace velunder::cli {

namespace {

struct ToMySqlOptions {
    std::string file;
    std::string database;
    std::string tableType = "MyISAM";
    bool structureOnly = false;
    bool scriptOnly = false;
    bool review = false;
    bool noRelationships = false;
};

// Messages of the module are errors: each is printed on stderr and counted for the exit status.
class ErrorSink : public MessageSink {
  public:
    explicit ErrorSink(ExportProgress& progress) : progress_(progress) {}
    void show(const std::string& text) override {
        progress_.interrupt();
        fmt::print(stderr, "{}\n", text);
        ++errors;
    }
    int errors = 0;

  private:
    ExportProgress& progress_;
};

// ConvertToServer, with the file's database password from the environment when one is set.
void convert(TDataModAcMySql& module, const ToMySqlOptions& o) {
    const char* password = std::getenv("VELUNDER_ACCESS_PASSWORD");
    if (!password || !*password) {
        module.ConvertToServer(o.database, o.file, o.tableType, o.structureOnly);
        return;
    }
    try {
        module.Catalog = std::make_shared<adox::Catalog>();
        module.AccessConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + o.file +
                                        ";Jet OLEDB:Database Password=" + password;
        module.ADOConnection1->SetConnectionString(module.AccessConnectionString);
        module.ADOConnection1->Open();
        module.Catalog->SetActiveConnection(module.ADOConnection1);
    } catch (const std::exception& e) {
        throw Exception("Cannot open " + o.file + ": " + errorText(e));
    }
    module.ExportAccessToServer(o.database, o.tableType, o.structureOnly);
    module.CloseAccessFile();
}

}  // namespace

// Exports an Access file into a new MySQL database: the script of CREATE statements, then rows.
Command registerToMySqlCommand(CLI::App& app) {
    auto options = std::make_shared<ConnectionOptions>();
    auto o = std::make_shared<ToMySqlOptions>();
    Command c;
    c.sub = app.add_subcommand("to-mysql", "Export an Access file into a new MySQL database");
    c.sub->add_option("--file", o->file, "The Access file (.mdb)")->required();
    c.sub->add_option("--database", o->database, "The new MySQL database")->required();
    c.sub->add_option("--table-type", o->tableType, "MySQL table type")
        ->check(CLI::IsMember({"MyISAM", "InnoDB"}));
    c.sub->add_flag("--structure-only", o->structureOnly, "Create the tables, copy no rows");
    c.sub->add_flag("--script-only", o->scriptOnly, "Print the script and run nothing");
    c.sub->add_flag("--review", o->review,
                    "Edit the script in $VISUAL or $EDITOR first; what is saved runs");
    c.sub->add_flag("--no-relationships", o->noRelationships,
                    "Leave the relationships out: no foreign keys in the new database");
    options->addTo(*c.sub);
    c.run = [options, o] {
        ExportProgress progress;
        ErrorSink sink(progress);
        auto module = CreateDataModAcMySql(sink);
        module->CopyRelationships = !o->noRelationships;
        module->OnNotice = [&progress](const std::string& text) {
            progress.interrupt();
            fmt::print(stderr, "{}\n", text);
        };
        if (o->scriptOnly) {
            module->OnEditSql = [&module](TDataModAbstract*, bool& proceed) {
                fmt::print("{}", module->SqlScript);
                proceed = false;
            };
        } else {
            options->applyTo(*module);
            module->SetDatabaseName("");
            module->OnError = [&sink](const std::string& text) {
                sink.show("Cannot connect to the MySQL server: " + text);
            };
            if (!module->Connect()) {
                return kExitError;
            }
            if (o->review) {
                module->OnEditSql = [&](TDataModAbstract*, bool& proceed) {
                    auto edited = editScript(module->SqlScript);
                    if (!edited) {
                        sink.show("The editor did not finish cleanly; nothing was run.");
                        proceed = false;
                    } else if (mysql::splitScript(*edited).empty()) {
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
        convert(*module, *o);
        return sink.errors > 0 ? kExitError : kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
