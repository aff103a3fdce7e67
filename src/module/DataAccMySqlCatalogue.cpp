// The catalogue queries of the MySQL dialect: which databases and which tables there are.

#include "module/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

namespace {

// Every row's value of one column of QryRead, in the server's order.
TNameList readColumn(mysql::ReadOnlyQuery& q, const std::string& column) {
    TNameList names;
    q.first();
    while (!q.eof()) {
        names.push_back(q.fieldByName(column).asText());
        q.next();
    }
    return names;
}

}  // namespace

TNameList TDataModAcMySql::GetDatabaseList() {
    OpenReadQuery("SHOW DATABASES");
    return readColumn(QryRead, "database");
}

TNameList TDataModAcMySql::GetTableList(const std::string& databaseName) {
    OpenReadQuery("SHOW TABLES FROM " + mysql::quoteIdentifier(databaseName));
    return readColumn(QryRead, "Tables_in_" + databaseName);
}

}  // namespace velunder
