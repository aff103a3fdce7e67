// The catalogue queries of the MySQL dialect: which databases, tables and foreign keys there are.

#include "module/DataAccMySql.h"

namespace velunder {

TNameList TDataModAcMySql::GetDatabaseList() {
    return Session().databaseList();
}

TNameList TDataModAcMySql::GetTableList(const std::string& databaseName) {
    return Session().tableList(databaseName);
}

std::vector<TForeignKey> TDataModAcMySql::GetForeignKeys(const std::string& databaseName) {
    return Session().foreignKeys(databaseName);
}

}  // namespace velunder
