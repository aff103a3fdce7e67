#pragma once

#include <string>
#include <vector>

#include "adox/Table.h"

namespace velunder {

namespace mysql {
struct ClusterInfo;
}

// A key column added to a table that has no primary key, for servers that demand one (and
// Galera, which cannot replicate the deletes of a table without one). It is INVISIBLE, so
// `SELECT *` and an INSERT without a column list do not see it, and the server numbers it.
struct InvisibleKey {
    std::string column;      // unique among the table's columns
    std::string definition;  // the column's clause in CREATE TABLE
    std::string key;         // the PRIMARY KEY clause
    std::string note;        // what the script says about it
};

bool hasPrimaryKey(const adox::Table& table);
// Whether a column of the table is a counter: MySQL numbers one column per table, so such a
// table cannot be given a numbered key column as well.
bool hasCounter(const adox::Table& table);
InvisibleKey invisibleKeyFor(const adox::Table& table);

// Why the server cannot take the export as asked, checked before anything is created; empty
// when it can. `withoutKey` names the tables without a primary key, `countersWithoutKey` those
// of them with a counter column, each as the message shows it (quoted).
std::string serverRefusal(const mysql::ClusterInfo& server, const std::string& tableType,
                          const std::vector<std::string>& withoutKey,
                          const std::vector<std::string>& countersWithoutKey, bool addKeys);

}  // namespace velunder
