/*
 * Finds out whether a connected server is a Galera node and which limits it sets. One SHOW
 * VARIABLES query is read into a map with lower-case names, from which the flags and numbers are
 * taken; a second query for the cluster size follows only when replication is really active. The
 * result is a plain value that can also describe itself in words.
 */
#include "mysql/ClusterInfo.h"

#include <map>

#include "mysql/Connection.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::mysql {

namespace {

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// stay intact.
std::string lowered(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return s;
}

// Name to value of every row of a SHOW ... VARIABLES or STATUS statement, names in lower case.
std::map<std::string, std::string> nameValues(Connection& connection, const std::string& sql) {
    std::map<std::string, std::string> out;
    ReadOnlyQuery q(connection);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next()) {
        // Lower-casing the key lets lookups work however the server spells the name. A NULL value
        // is stored as empty text, which the helpers below read as off or 0.
        out[lowered(q.field(0).asText())] = q.field(1).isNull() ? "" : q.field(1).asText();
    }
    return out;
}

// Accepts both spellings of a set switch, "ON" in any case and "1"; anything else, including the
// empty text of an absent variable, counts as off.
bool isOn(const std::string& value) {
    const std::string v = lowered(value);
    return v == "on" || v == "1";
}

// Empty, non-numeric or too large text gives 0 instead of an exception, and for the write-set
// limits 0 means no limit.
std::uint64_t number(const std::string& value) {
    try {
        return value.empty() ? 0 : std::stoull(value);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::string ClusterInfo::describe() const {
    if (!galera) {
        return {};
    }
    return "Galera cluster " + quoteIdentifier(name) + " of " + std::to_string(size) +
           (size == 1 ? " node" : " nodes");
}

ClusterInfo readClusterInfo(Connection& connection) {
    const auto vars =
        nameValues(connection,
                   "SHOW VARIABLES WHERE Variable_name IN ('wsrep_on', 'wsrep_provider', "
                   "'wsrep_cluster_name', "
                   "'wsrep_max_ws_rows', 'wsrep_max_ws_size', 'innodb_force_primary_key', "
                   "'sql_require_primary_key')");
    auto var = [&](const char* name) {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    };
    ClusterInfo info;
    // Set before the early return below, because a server outside a cluster can demand primary
    // keys too.
    info.requiresPrimaryKey =
        isOn(var("innodb_force_primary_key")) || isOn(var("sql_require_primary_key"));
    // wsrep_on can be set on a server that loaded no replication library: it then replicates
    // nothing.
    const std::string provider = lowered(var("wsrep_provider"));
    if (!isOn(var("wsrep_on")) || provider.empty() || provider == "none") {
        return info;
    }
    const auto status = nameValues(connection, "SHOW STATUS LIKE 'wsrep_cluster_size'");
    auto size = status.find("wsrep_cluster_size");
    info.galera = true;
    // A missing status row gives size 0, yet the server still counts as a Galera node.
    info.size = size == status.end() ? 0 : static_cast<int>(number(size->second));
    info.name = var("wsrep_cluster_name");
    info.maxWriteSetRows = number(var("wsrep_max_ws_rows"));
    info.maxWriteSetBytes = number(var("wsrep_max_ws_size"));
    return info;
}

}  // namespace velunder::mysql
