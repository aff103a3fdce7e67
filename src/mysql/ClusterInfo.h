#pragma once

#include <cstdint>
#include <string>

namespace velunder::mysql {

class Connection;

// What the server behind a connection is part of. A Galera node replicates InnoDB tables only,
// certifies every transaction against those of the other nodes (a conflict comes back as a
// deadlock), and limits the rows and bytes one transaction may change.
struct ClusterInfo {
    bool galera = false;                 // wsrep_on: this session's writes are replicated
    int size = 0;                        // wsrep_cluster_size: nodes in the cluster now
    std::string name;                    // wsrep_cluster_name
    bool requiresPrimaryKey = false;     // innodb_force_primary_key or sql_require_primary_key
    std::uint64_t maxWriteSetRows = 0;   // wsrep_max_ws_rows; 0 for no limit
    std::uint64_t maxWriteSetBytes = 0;  // wsrep_max_ws_size; 0 for no limit

    // "Galera cluster `name` of 3 nodes"; empty for a single server.
    std::string describe() const;
};

// Asks the connected server; a server without the variables (MySQL, MariaDB without Galera) is
// a single server.
ClusterInfo readClusterInfo(Connection& connection);

}  // namespace velunder::mysql
