#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mysql/ClusterInfo.h"

typedef struct st_mysql MYSQL;

namespace velunder::mysql {

class ReadOnlyQuery;

// One connection to a MySQL/MariaDB server. The settings are read at connect time only, so
// changing them while connected changes nothing until the next connect. The connection talks
// utf8mb4 and runs with auto-commit on. Queries made on it are closed when it disconnects.
class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& hostName() const { return hostName_; }
    void setHostName(std::string v) { hostName_ = std::move(v); }
    int port() const { return port_; }
    void setPort(int v) { port_ = v; }
    const std::string& database() const { return database_; }
    void setDatabase(std::string v) { database_ = std::move(v); }
    const std::string& user() const { return user_; }
    void setUser(std::string v) { user_ = std::move(v); }
    void setPassword(std::string v) { password_ = std::move(v); }
    // A Unix socket path; empty means the client library's choice (TCP unless host is localhost).
    const std::string& socket() const { return socket_; }
    void setSocket(std::string v) { socket_ = std::move(v); }

    // Opens the connection with the current settings; does nothing when already connected.
    // Throws MySqlError with the server's message when the server refuses or cannot be reached.
    void connect();
    // Closes the open queries and the connection; does nothing when not connected.
    void disconnect();
    bool connected() const { return handle_ != nullptr; }
    // What the server is part of, as learnt at connect. On a Galera node the session's reads
    // wait until the node has applied what the cluster committed before they began, so a read
    // through any node right after a write through another sees that write.
    const ClusterInfo& cluster() const { return cluster_; }

    // Sends one statement and discards whatever results it returns.
    void execute(const std::string& statement);

    // Appends `text` to `out` escaped for use between single quotes in a statement on this
    // connection, as the client library does it for the connection's character set and mode.
    void appendEscaped(std::string& out, std::string_view text);
    // Whether the session's sql_mode holds NO_BACKSLASH_ESCAPES, as of the last statement.
    bool noBackslashEscapes();

  private:
    friend class ReadOnlyQuery;
    // The open connection; throws MySqlError when there is none.
    MYSQL* handle();
    [[noreturn]] void raiseServerError();
    void attach(ReadOnlyQuery* q);
    void detach(ReadOnlyQuery* q);

    std::string hostName_ = "localhost";
    int port_ = 3306;
    std::string database_ = "mysql";
    std::string user_ = "root";
    std::string password_;
    std::string socket_;
    MYSQL* handle_ = nullptr;
    ClusterInfo cluster_;
    std::vector<ReadOnlyQuery*> queries_;
};

}  // namespace velunder::mysql
