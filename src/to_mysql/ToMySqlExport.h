#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adox/ChildTables.h"
#include "mysql/UpdatableQuery.h"
#include "session/AccessFile.h"
#include "session/EventDef.h"
#include "session/ForeignKey.h"
#include "session/MessageSink.h"
#include "session/ServerSession.h"

namespace velunder {

// The session mode the script and the rows are written for: backslash escapes in literals, values
// refused rather than adjusted, a counter's 0 kept, no table type substituted.
inline constexpr const char* kScriptSqlMode =
    "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION";

struct TableFit;

// The module's parts the export works on, under the module's names: the row copy's target, the
// statement being built, the whole script (which the review may replace), the remark handler
// and the options, read when used.
struct ToMySqlParts {
    mysql::UpdatableQuery& QryTable;
    std::string& CreateTableText;
    std::string& SqlScript;
    const std::function<void(const std::string& text)>& OnNotice;
    const bool& ExportViews;
    const bool& CopyRelationships;
    bool& AddPrimaryKey;
    const std::function<bool(const std::vector<std::string>& tables)>& OnMissingPrimaryKeys;
};

// The Access-to-MySQL export of the file open in `file` into a new server database: the script
// read from the engine (CREATE TABLE statements, keys, foreign keys, child tables of complex
// columns, views of saved queries), its review, its run on `server`, then the rows through the
// statement producer, with the conversion events. It holds the state of the export; the
// session, the file and the module's texts are handed in.
class ToMySqlExport {
  public:
    ToMySqlExport(ServerSession server, AccessFile& file, ConversionEvents events,
                  MessageSink& messages, ToMySqlParts parts);
    ~ToMySqlExport();
    ToMySqlExport(const ToMySqlExport&) = delete;
    ToMySqlExport& operator=(const ToMySqlExport&) = delete;

    bool BuildCreateTableSql(const std::string& tableName, const std::string& tableType);
    bool ExportAccessToServer(const std::string& newDatabaseName, const std::string& tableType,
                              bool structureOnly);
    // The pieces of a CREATE TABLE statement, appended to CreateTableText.
    void AppendColumnDefinition(const adox::ColumnPtr& column);
    // `columnType` lets an Access expression become its MySQL equivalent (Now() on a date column).
    void AppendDefaultClause(const adox::Variant& value, int columnType = 0);
    void AppendKeyClause(const adox::IndexPtr& index);
    // Plain keys for counter columns no index starts with (MySQL numbers only such columns).
    std::vector<std::string> keysForUnindexedCounters(const adox::Table& table,
                                                      std::vector<std::string>& notes);

  private:
    void OpenReadQuery(const std::string& statement) { server_.openReadQuery(statement); }
    void ExecuteScript(const std::string& script) { server_.executeScript(script); }
    std::vector<TForeignKey> GetForeignKeys(const std::string& databaseName) {
        return server_.foreignKeys(databaseName);
    }
    void ShowError(const std::exception& e, const std::string& suffix = {}) {
        file_.showError(e, suffix);
    }

    ServerSession server_;
    AccessFile& file_;
    ConversionEvents events_;
    // The session's and the file's parts and the module's, under the module's names.
    mysql::Connection& TheSqlConnection;
    mysql::ReadOnlyQuery& QryRead;
    std::shared_ptr<adox::Connection>& ADOConnection1;
    adox::Recordset& AdoTable;
    adox::CatalogPtr& Catalog;
    MessageSink& Messages;
    mysql::UpdatableQuery& QryTable;
    std::string& CreateTableText;
    std::string& SqlScript;
    const std::function<void(const std::string& text)>& OnNotice;
    const bool& ExportViews;
    const bool& CopyRelationships;
    bool& AddPrimaryKey;
    const std::function<bool(const std::vector<std::string>& tables)>& OnMissingPrimaryKeys;

    bool exportAccess(const std::string& newDatabaseName, const std::string& tableType,
                      bool structureOnly);
    // Access to MySQL: the relationships as foreign keys after every CREATE TABLE, and, once
    // the rows are in, the check of every foreign key the new database has.
    void appendForeignKeySql(const std::vector<std::string>& tables, const std::string& tableType);
    void checkForeignKeys(const std::string& databaseName);
    void copyRows(const std::vector<std::string>& tables);
    // Whether the connected server can take the export as asked (table type, primary keys);
    // false after showing why. Checked before anything is created.
    bool serverAccepts(const std::vector<std::string>& tables, const std::string& tableType);
    // The tables of a table's attachment, multi-value and version-history columns, after its
    // CREATE TABLE; false after an error, which it has shown. Their rows come after every
    // table's own, numbered on from `number`.
    bool appendChildTableSql(const std::string& tableName, const std::string& tableType);
    int countChildTables(const std::vector<std::string>& tables) const;
    void copyChildRows(int& number);
    void setSessionMode();
    void copyTableRows(const std::string& name, std::vector<int> source);
    void notice(const std::string& text);
    // The views of the file's saved queries, appended to the script; the names of the queries
    // left behind, each with why, for the end message.
    std::vector<std::string> appendViewSql(const std::vector<std::string>& tables);

    // How far the current row of the copy has got: 0 before a table's first row, 1 once a row is
    // started in the target, 2 once its fields are filled.
    std::int32_t stage_ = 0;
    // How far the row copy has got, for what a failed copy says the new database holds.
    struct CopyProgress {
        int tables = 0;           // in the copy, child tables included
        int whole = 0;            // copied in full
        std::string table;        // being copied
        std::int64_t rows = -1;   // its rows, once counted
        std::int64_t stored = 0;  // of those, stored in the new table
    } progress_;
    static std::string heldText(const std::string& database, const CopyProgress& progress);
    // Remarks about the statement being built, written as comments before it in the script.
    std::vector<std::string> statementNotes_;
    // What the statement being built changes to fit the server's limits.
    std::unique_ptr<TableFit> fit_;
    // A table of the export was refused for a limit no change gets round: nothing runs.
    bool refused_ = false;
    // The child tables of the export's complex columns, in script order, and their names.
    std::vector<adox::ChildTable> children_;
    std::optional<adox::ChildTableNames> childNames_;
    // The foreign key of a child table to its owner: named as the table, apart from the
    // relationships' names and those given before.
    std::string constraintName(const std::string& childTable);
    std::vector<std::string> constraintNames_;
};

}  // namespace velunder
