// The MySQL-to-Access operations of the MySQL dialect: each hands over to the copy of
// to_access/, given the module's server session, Access file, events and options.

#include "module/DataAccMySql.h"
#include "to_access/ToAccessCopy.h"

namespace velunder {

ToAccessCopy TDataModAcMySql::toAccess() {
    return ToAccessCopy(Session(), File(),
                        {this, OnRowCopied, OnTableBegin, OnConvertBegin, OnConvertEnd, OnEditSql},
                        Messages, OnNotice,
                        {EngineType, ConvertAllTypes, CopyRelationships, ViewsAsTables, IntoExisting});
}

bool TDataModAcMySql::BuildAccessTable(const std::string& tableName) {
    return toAccess().buildTable(tableName);
}

void TDataModAcMySql::CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) {
    toAccess().copyDatabase(databaseName, structureOnly);
}

}  // namespace velunder
