#pragma once

#include <cstdint>
#include <string>

#include "converter/DataAbstract.h"
#include "converter/EventDef.h"
#include "converter/NameList.h"

namespace velunder {

// The middle class of the converter module: it adds the conversion events, the Access version of
// new files and the operations of both directions. Every operation that speaks to the server is
// left to the dialect class (TDataModAcMySql); this class is never used on its own.
class TDataModAcSqlAbstract : public TDataModAbstract {
  public:
    explicit TDataModAcSqlAbstract(MessageSink& messages);

    TRowCopiedEvent OnRowCopied;
    TTableBeginEvent OnTableBegin;
    TConvertBeginEvent OnConvertBegin;
    TConvertEndEvent OnConvertEnd;
    TEditSqlEvent OnEditSql;

    // Jet engine type of new files: 5 for Access 2000/XP, 4 for Access 97.
    std::int32_t EngineType = 5;

    // The databases the server shows to the connected user, in the server's order.
    virtual TNameList GetDatabaseList() = 0;
    // The tables of one database, in the server's order.
    virtual TNameList GetTableList(const std::string& databaseName) = 0;
    // One server table rebuilt as a table of the open Access file; false after a shown error.
    virtual bool BuildAccessTable(const std::string& tableName) = 0;
    // All tables of the current database into the open Access file, rows unless structureOnly.
    virtual void CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) = 0;
    // One database into one new Access file.
    virtual void ConvertToAccess(const std::string& databaseName, const std::string& fileName,
                                 bool structureOnly) = 0;
    // The CREATE TABLE statement of one table of the open Access file, added to the script.
    virtual bool BuildCreateTableSql(const std::string& tableName,
                                     const std::string& tableType) = 0;
    // The open Access file into a new server database.
    virtual bool ExportAccessToServer(const std::string& newDatabaseName,
                                      const std::string& tableType, bool structureOnly) = 0;
    // One Access file into a new server database: opens the file, exports it, closes it.
    void ConvertToServer(const std::string& newDatabaseName, const std::string& fileName,
                         const std::string& tableType, bool structureOnly);

    // The creation step: the base's start-up check, then the default Access version.
    void DataModuleCreate();
};

}  // namespace velunder
