#pragma once

#include <string>
#include <vector>

#include "mysql/Connection.h"
#include "mysql/ReadOnlyQuery.h"
#include "mysql/ScriptProcessor.h"
#include "session/ForeignKey.h"
#include "session/NameList.h"

namespace velunder {

// The server side of a conversion as both directions use it: the connection, the query that
// reads a table's rows, the query of catalogue statements and the script processor. The module
// owns these components; a conversion is handed this view of them and keeps nothing of its own.
struct ServerSession {
    mysql::Connection& connection;
    mysql::ReadOnlyQuery& rows;
    mysql::ReadOnlyQuery& catalog;
    mysql::ScriptProcessor& scripts;

    // Sends one statement through `catalogue` and reads its whole result into memory; the caller
    // reads it from its first row. Errors reach the caller.
    void openReadQuery(const std::string& statement);
    // Runs a script of statements ended by ";" (connecting first when needed). The first failing
    // statement throws; those before it stay done.
    void executeScript(const std::string& script);

    // The databases the server shows to the connected user, in the server's order.
    TNameList databaseList();
    // The tables of one database, in the server's order.
    TNameList tableList(const std::string& databaseName);
    // The foreign keys of the database's tables, by table and name, columns in key order.
    std::vector<TForeignKey> foreignKeys(const std::string& databaseName);
};

}  // namespace velunder
