// The Access-to-MySQL operations of the MySQL dialect: each hands over to the export of
// to_mysql/.

#include "module/DataAccMySql.h"

namespace velunder {

// This and the methods below use the one export object made in the constructor. A fresh export for
// each call would lose what it keeps from one statement to the next.
bool TDataModAcMySql::BuildCreateTableSql(const std::string& tableName,
                                          const std::string& tableType) {
    return toMySql_->BuildCreateTableSql(tableName, tableType);
}

bool TDataModAcMySql::ExportAccessToServer(const std::string& newDatabaseName,
                                           const std::string& tableType, bool structureOnly) {
    return toMySql_->ExportAccessToServer(newDatabaseName, tableType, structureOnly);
}

void TDataModAcMySql::AppendColumnDefinition(const adox::ColumnPtr& column) {
    toMySql_->AppendColumnDefinition(column);
}

// Callers that leave out columnType pass 0 here, through the default argument in the header.
void TDataModAcMySql::AppendDefaultClause(const adox::Variant& value, int columnType) {
    toMySql_->AppendDefaultClause(value, columnType);
}

void TDataModAcMySql::AppendKeyClause(const adox::IndexPtr& index) {
    toMySql_->AppendKeyClause(index);
}

// The caller gets two results: the key clauses as the return value, and the notes through the
// vector passed by reference.
std::vector<std::string> TDataModAcMySql::keysForUnindexedCounters(
    const adox::Table& table, std::vector<std::string>& notes) {
    return toMySql_->keysForUnindexedCounters(table, notes);
}

}  // namespace velunder
