#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adox/ChildTables.h"
#include "module/DataAcSqlAbstract.h"
#include "mysql/UpdatableQuery.h"
#include "session/ForeignKey.h"

namespace velunder {

// The session mode the script and the rows are written for: backslash escapes in literals, values
// refused rather than adjusted, a counter's 0 kept, no table type substituted.
inline constexpr const char* kScriptSqlMode =
    "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION";

struct TableFit;
class ToAccessCopy;

// The MySQL dialect of the converter module and the one class the program instantiates. The
// catalogue queries hand over to the server session (session/), the MySQL-to-Access operations to
// the copy of to_access/; the Access-to-MySQL operations live in to_mysql/, and module/
// constructs the class.
class TDataModAcMySql : public TDataModAcSqlAbstract {
  public:
    explicit TDataModAcMySql(MessageSink& messages);
    // The first virtual member defined out of line, so the class's table of virtual operations
    // is made where it is defined: in module/, which links both directions.
    ~TDataModAcMySql() override;

    TNameList GetDatabaseList() override;
    TNameList GetTableList(const std::string& databaseName) override;
    // The foreign keys of the database's tables, by table and name, columns in key order.
    std::vector<TForeignKey> GetForeignKeys(const std::string& databaseName);

    bool BuildAccessTable(const std::string& tableName) override;
    void CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) override;
    bool BuildCreateTableSql(const std::string& tableName, const std::string& tableType) override;
    bool ExportAccessToServer(const std::string& newDatabaseName, const std::string& tableType,
                              bool structureOnly) override;

    // Access to MySQL: the target of the row copy, the statement being built, the whole script.
    mysql::UpdatableQuery QryTable;
    std::string CreateTableText;
    // The whole script of the current export, as the review dialog shows and edits it.
    std::string SqlScript;
    // Remarks that are not errors (an Access default left out of the script, saved queries left
    // out of the table list, a relationship left out or not enforced). Unassigned, those but the
    // script's own notes go to the message sink.
    std::function<void(const std::string& text)> OnNotice;
    // Whether the select and union queries of the file become views at the end of the script.
    bool ExportViews = true;
    // Whether the foreign keys and relationships go with the tables, in both directions.
    bool CopyRelationships = true;
    // MySQL to Access: every column type gets an Access type that holds its values (enum, set,
    // bit, binary, json, spatial, unsigned, long decimals, times past a day), instead of the
    // type table's refusals and same-width integers.
    bool ConvertAllTypes = false;

    // The pieces of a CREATE TABLE statement, appended to CreateTableText.
    void AppendColumnDefinition(const adox::ColumnPtr& column);
    // `columnType` lets an Access expression become its MySQL equivalent (Now() on a date column).
    void AppendDefaultClause(const adox::Variant& value, int columnType = 0);
    void AppendKeyClause(const adox::IndexPtr& index);
    // Plain keys for counter columns no index starts with (MySQL numbers only such columns).
    std::vector<std::string> keysForUnindexedCounters(const adox::Table& table,
                                                      std::vector<std::string>& notes);

  private:
    // The MySQL-to-Access copy, handed the module's session, file, events and options.
    ToAccessCopy toAccess();

    bool exportAccess(const std::string& newDatabaseName, const std::string& tableType,
                      bool structureOnly);
    // Access to MySQL: the relationships as foreign keys after every CREATE TABLE, and, once
    // the rows are in, the check of every foreign key the new database has.
    void appendForeignKeySql(const std::vector<std::string>& tables, const std::string& tableType);
    void checkForeignKeys(const std::string& databaseName);
    void copyRows(const std::vector<std::string>& tables);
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
    // What the statement being built changes to fit the server's limits (to_mysql/
    // TableFit.h: that direction's own concern, so held here by pointer).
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

// Makes the module and runs its creation step; an error of that step is shown through the sink
// and the module is handed out all the same, as the program goes on after it.
std::unique_ptr<TDataModAcMySql> CreateDataModAcMySql(MessageSink& messages);

}  // namespace velunder
