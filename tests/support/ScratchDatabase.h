#pragma once

// A database of the test server that exists for one test: uniquely named (so parallel test runs
// never meet), created at construction and dropped at destruction. Needs velunder_mysql.

#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TestEnv.h"
#include "mysql/Connection.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::test {

// The test server's settings written into a connection, with the given default database.
inline void configure(mysql::Connection& c, const ServerSettings& s, const std::string& db = {}) {
    c.setHostName(s.host);
    c.setPort(s.port);
    c.setUser(s.user);
    c.setPassword(s.password);
    c.setDatabase(db);
}

class ScratchDatabase {
  public:
    // The name is "vt_<process>_<count>" followed by the tag, which may hold any character.
    ScratchDatabase(const ServerSettings& s, std::string_view tag = {}) {
        static std::atomic<int> counter{0};
        name_ =
            "vt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + std::string(tag);
        configure(admin_, s);
        admin_.connect();
        admin_.execute("CREATE DATABASE " + mysql::quoteIdentifier(name_));
    }
    ~ScratchDatabase() {
        try {
            admin_.execute("DROP DATABASE IF EXISTS " + mysql::quoteIdentifier(name_));
        } catch (...) {
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    std::string quoted() const { return mysql::quoteIdentifier(name_); }
    // A connection of its own, with no default database.
    mysql::Connection& admin() { return admin_; }

  private:
    std::string name_;
    mysql::Connection admin_;
};

// The rows of a query, each as its fields' text joined by '|'; a NULL field as `null` when given.
inline std::vector<std::string> queryRows(mysql::Connection& c, const std::string& sql,
                                          const std::optional<std::string>& null = {}) {
    mysql::ReadOnlyQuery query(c);
    query.setSql(sql);
    query.open();
    std::vector<std::string> rows;
    for (; !query.eof(); query.next()) {
        std::string row;
        for (size_t i = 0; i < query.fieldCount(); ++i) {
            row += i ? "|" : "";
            row += null && query.field(i).isNull() ? *null : query.field(i).asText();
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace velunder::test
