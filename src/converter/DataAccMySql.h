#pragma once

#include <memory>
#include <string>

#include "access/DataAcSqlAbstract.h"

namespace velunder {

// The MySQL dialect of the converter module and the one class the program instantiates. Its
// operations live in the folder of their concern: the catalogue queries here in converter/,
// one direction in mysql_to_access/, the other in access_to_mysql/.
class TDataModAcMySql : public TDataModAcSqlAbstract {
  public:
    explicit TDataModAcMySql(MessageSink& messages);

    // The whole script of the current export, as the review dialog shows and edits it.
    std::string SqlScript;

    TNameList GetDatabaseList() override;
    TNameList GetTableList(const std::string& databaseName) override;

    bool BuildAccessTable(const std::string& tableName) override;
    void CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) override;
    bool BuildCreateTableSql(const std::string& tableName, const std::string& tableType) override;
    bool ExportAccessToServer(const std::string& newDatabaseName, const std::string& tableType,
                              bool structureOnly) override;
};

// Makes the module and runs its creation step; an error of that step is shown through the sink
// and the module is handed out all the same, as the program goes on after it.
std::unique_ptr<TDataModAcMySql> CreateDataModAcMySql(MessageSink& messages);

}  // namespace velunder
