// The catalogue query of the foreign keys of one database.

#include "module/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

// Reads the foreign keys of one database from MySQL's information_schema and groups the result
// into one TForeignKey per constraint. The query yields one row for each column of a key, sorted
// by table, constraint and column position, and the loop relies on that order: a row opens a new
// entry only when its name or table differs from the last entry's. A key over (a, b) gives two
// rows, the first creating the entry and the second only adding its column pair. A database
// without foreign keys gives an empty vector.
std::vector<TForeignKey> TDataModAcMySql::GetForeignKeys(const std::string& databaseName) {
    const std::string schema = mysql::quoteString(databaseName);
    OpenReadQuery(
        "SELECT rc.CONSTRAINT_NAME AS name, rc.TABLE_NAME AS tab, k.COLUMN_NAME AS col, "
        "k.REFERENCED_TABLE_SCHEMA AS ref_schema, k.REFERENCED_TABLE_NAME AS ref_table, "
        "k.REFERENCED_COLUMN_NAME AS ref_col, rc.UPDATE_RULE AS on_update, "
        "rc.DELETE_RULE AS on_delete "
        "FROM information_schema.REFERENTIAL_CONSTRAINTS rc "
        "JOIN information_schema.KEY_COLUMN_USAGE k "
        "ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = "
        "rc.CONSTRAINT_NAME AND k.TABLE_NAME = rc.TABLE_NAME "
        "WHERE rc.CONSTRAINT_SCHEMA = " +
        schema + " AND k.REFERENCED_COLUMN_NAME IS NOT NULL " +
        "ORDER BY rc.TABLE_NAME, rc.CONSTRAINT_NAME, k.ORDINAL_POSITION");
    std::vector<TForeignKey> keys;
    QryRead.first();
    while (!QryRead.eof()) {
        const std::string name = QryRead.fieldByName("name").asText();
        const std::string table = QryRead.fieldByName("tab").asText();
        if (keys.empty() || keys.back().name != name || keys.back().table != table) {
            TForeignKey k;
            k.name = name;
            k.table = table;
            k.referencedSchema = QryRead.fieldByName("ref_schema").asText();
            k.referencedTable = QryRead.fieldByName("ref_table").asText();
            k.updateRule = QryRead.fieldByName("on_update").asText();
            k.deleteRule = QryRead.fieldByName("on_delete").asText();
            keys.push_back(std::move(k));
        }
        // Both lists grow together on each row, so index i in one pairs with index i in the other.
        keys.back().columns.push_back(QryRead.fieldByName("col").asText());
        keys.back().referencedColumns.push_back(QryRead.fieldByName("ref_col").asText());
        QryRead.next();
    }
    return keys;
}

}  // namespace velunder
