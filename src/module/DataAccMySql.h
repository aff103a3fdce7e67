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
#include "to_access/IntoExisting.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

class ToAccessCopy;

// The MySQL dialect of the converter module and the one class the program instantiates. The
// catalogue queries hand over to the server session (session/), the MySQL-to-Access operations to
// the copy of to_access/, the Access-to-MySQL operations to the export of to_mysql/.
class TDataModAcMySql : public TDataModAcSqlAbstract {
  public:
    explicit TDataModAcMySql(MessageSink& messages);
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
    // Access to MySQL: a table without a primary key gets an invisible, server-numbered key
    // column, for servers that demand a primary key in every table.
    bool AddPrimaryKey = false;
    // Asked when the server demands a primary key and tables of the file have none (named);
    // true sets AddPrimaryKey for the export. Unassigned, the export is refused.
    std::function<bool(const std::vector<std::string>& tables)> OnMissingPrimaryKeys;
    // MySQL to Access: every view becomes a table of its rows, as it did before views could
    // become saved queries.
    bool ViewsAsTables = false;
    // MySQL to Access: the tables go into the Access file that exists under the destination's
    // name, which keeps everything else it holds; disabled, a new file replaces it.
    IntoExistingFile IntoExisting;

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
    // The Access-to-MySQL export, made with the module and handed its session, file, events,
    // texts and options; it keeps the fit of the last statement between the calls above.
    std::unique_ptr<ToMySqlExport> toMySql_;
};

// Makes the module and runs its creation step; an error of that step is shown through the sink
// and the module is handed out all the same, as the program goes on after it.
std::unique_ptr<TDataModAcMySql> CreateDataModAcMySql(MessageSink& messages);

}  // namespace velunder
