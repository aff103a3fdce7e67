#pragma once

// The MySQL side of a verification: the database's tables and columns from its catalogue, and
// a table's digests computed by the server in one pass (COUNT, SUM(CRC32()), SUM(CRC32C()) of
// each column's canonical SQL), so the rows do not travel. Floating columns, whose text the
// server shortens, come to the client as exact doubles and are digested here.

#include <string>
#include <vector>

#include "mysql/Connection.h"
#include "verify/Canonical.h"
#include "verify/SideDigest.h"

namespace velunder::verify {

struct ServerTable {
    std::string name;
    std::vector<ServerColumn> columns;  // in column order
};

// The base tables of `database` (views are not copies of tables), in name order. Throws
// Exception when there is no such database.
std::vector<ServerTable> readServerTables(mysql::Connection& connection,
                                          const std::string& database);

// Whether the server has CRC32C() (MariaDB 10.8 and later); without it every column's canonical
// values come to the client to be digested.
bool serverHasCrc32c(mysql::Connection& connection);

struct PlannedColumn {
    ServerColumn column;
    ValueClass valueClass = ValueClass::Text;
};

SideDigest digestServerTable(mysql::Connection& connection, const std::string& database,
                             const std::string& table, const std::vector<PlannedColumn>& columns,
                             bool digestInSql);

}  // namespace velunder::verify
