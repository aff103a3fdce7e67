/*
 * Runs catalogue statements and scripts for a conversion on components that it holds only by
 * reference. The list methods and foreignKeys() each send their statement through openReadQuery(),
 * which replaces whatever the shared catalog query held, and then walk the rows from first to last
 * into a vector of their own. A result left open in that query is therefore gone once one of these
 * methods runs.
 */
#include "session/ServerSession.h"

#include "mysql/Quote.h"

namespace velunder {

namespace {

// Every row's value of one column of the query, in the server's order.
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

void ServerSession::openReadQuery(const std::string& statement) {
    catalog.close();
    catalog.setSql(statement);
    catalog.open();
    // Buffered: the whole result is in memory once the count is known.
    catalog.recordCount();
}

void ServerSession::executeScript(const std::string& script) {
    scripts.setScript(script);
    connection.connect();
    scripts.execute();
}

TNameList ServerSession::databaseList() {
    openReadQuery("SHOW DATABASES");
    return readColumn(catalog, "database");
}

TNameList ServerSession::tableList(const std::string& databaseName) {
    openReadQuery("SHOW TABLES FROM " + mysql::quoteIdentifier(databaseName));
    // SHOW TABLES names its column after the database, so the lookup needs the plain name, not the
    // quoted one.
    return readColumn(catalog, "Tables_in_" + databaseName);
}

std::vector<TForeignKey> ServerSession::foreignKeys(const std::string& databaseName) {
    // The name is compared as a value in the WHERE clause, hence a string literal and not an
    // identifier.
    const std::string schema = mysql::quoteString(databaseName);
    openReadQuery(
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
    mysql::ReadOnlyQuery& q = catalog;
    q.first();
    while (!q.eof()) {
        const std::string name = q.fieldByName("name").asText();
        const std::string table = q.fieldByName("tab").asText();
        // The server gives one row per key column, and the ORDER BY keeps a key's rows together,
        // so comparing with the last key is enough. A key on (a, b) opens an entry at its first
        // row and only adds b at its second.
        if (keys.empty() || keys.back().name != name || keys.back().table != table) {
            TForeignKey k;
            k.name = name;
            k.table = table;
            k.referencedSchema = q.fieldByName("ref_schema").asText();
            k.referencedTable = q.fieldByName("ref_table").asText();
            k.updateRule = q.fieldByName("on_update").asText();
            k.deleteRule = q.fieldByName("on_delete").asText();
            keys.push_back(std::move(k));
        }
        // Both lists grow in step: columns[i] refers to referencedColumns[i], and
        // buildAccessRelationships() indexes them together.
        keys.back().columns.push_back(q.fieldByName("col").asText());
        keys.back().referencedColumns.push_back(q.fieldByName("ref_col").asText());
        q.next();
    }
    return keys;
}

}  // namespace velunder
