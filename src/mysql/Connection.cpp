#include "mysql/Connection.h"

#include <mysql.h>

#include <algorithm>

#include "mysql/MySqlError.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::mysql {

namespace {

// An unreachable host should fail with a message in seconds, not after the system's TCP timeout.
constexpr unsigned kConnectTimeoutSeconds = 10;

const char* orNull(const std::string& s) {
    return s.empty() ? nullptr : s.c_str();
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    disconnect();
}

void Connection::connect() {
    if (handle_) {
        return;
    }
    if (port_ < 0 || port_ > 65535) {
        throw MySqlError("Port " + std::to_string(port_) + " is not a TCP port (0 to 65535)");
    }
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        throw MySqlError("Out of memory while preparing the MySQL connection");
    }
    unsigned timeout = kConnectTimeoutSeconds;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, orNull(hostName_), user_.c_str(), password_.c_str(),
                            orNull(database_), static_cast<unsigned>(port_), orNull(socket_), 0)) {
        MySqlError error(mysql_error(m), mysql_errno(m));
        mysql_close(m);
        throw error;
    }
    if (mysql_autocommit(m, 1) != 0) {
        MySqlError error(mysql_error(m), mysql_errno(m));
        mysql_close(m);
        throw error;
    }
    handle_ = m;
    try {
        cluster_ = readClusterInfo(*this);
        if (cluster_.galera) {
            // 1: SELECT, SHOW and BEGIN wait for the node to catch up with the cluster.
            execute("SET SESSION wsrep_sync_wait = 1");
        }
    } catch (...) {
        disconnect();
        throw;
    }
}

void Connection::disconnect() {
    if (!handle_) {
        return;
    }
    // A result still being read from the server must be given back before the handle goes.
    for (ReadOnlyQuery* q : queries_) {
        q->close();
    }
    mysql_close(handle_);
    handle_ = nullptr;
    cluster_ = {};
}

MYSQL* Connection::handle() {
    if (!handle_) {
        throw MySqlError("Not connected to the MySQL server");
    }
    return handle_;
}

void Connection::raiseServerError() {
    throw MySqlError(mysql_error(handle_), mysql_errno(handle_));
}

void Connection::execute(const std::string& statement) {
    MYSQL* m = handle();
    if (mysql_real_query(m, statement.data(), statement.size()) != 0) {
        raiseServerError();
    }
    // A statement may return result sets (a SELECT, a CALL); they are read and dropped so the
    // connection is ready for the next statement.
    for (;;) {
        if (MYSQL_RES* r = mysql_store_result(m)) {
            mysql_free_result(r);
        } else if (mysql_field_count(m) != 0) {
            raiseServerError();
        }
        int more = mysql_next_result(m);
        if (more < 0) {
            break;
        }
        if (more > 0) {
            raiseServerError();
        }
    }
}

void Connection::appendEscaped(std::string& out, std::string_view text) {
    MYSQL* m = handle();
    size_t at = out.size();
    out.resize(at + 2 * text.size() + 1);
    unsigned long n = mysql_real_escape_string(m, out.data() + at, text.data(),
                                               static_cast<unsigned long>(text.size()));
    if (n == static_cast<unsigned long>(-1)) {
        out.resize(at);
        throw MySqlError("The text cannot be escaped in the connection's character set");
    }
    out.resize(at + n);
}

bool Connection::noBackslashEscapes() {
    return (handle()->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

void Connection::attach(ReadOnlyQuery* q) {
    queries_.push_back(q);
}

void Connection::detach(ReadOnlyQuery* q) {
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

}  // namespace velunder::mysql
