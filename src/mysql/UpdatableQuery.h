#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunder::mysql {

class Connection;

// The updatable query of the row copy: opened on a table, it learns the table's columns from an
// empty result ("select * from `t` where 1=0"); rows formatted elsewhere then travel in multi-row
// INSERT statements kept under the server's max_allowed_packet. When a statement fails, the rows
// of it that the server did not keep are sent again one at a time, so the error names the first
// row that is refused and exactly the rows before it stay in the table.
class UpdatableQuery {
  public:
    explicit UpdatableQuery(Connection& connection);
    UpdatableQuery(const UpdatableQuery&) = delete;
    UpdatableQuery& operator=(const UpdatableQuery&) = delete;

    // The statement open() sends: "select * from `table` where 1=0".
    const std::string& sql() const { return sql_; }
    void setTable(std::string_view tableName);

    // Sends the statement and learns the field names and the statement limit.
    void open();
    // Ends the query; does nothing when not open.
    void close();
    bool active() const { return active_; }

    std::size_t fieldCount() const { return fields_.size(); }
    const std::string& fieldName(std::size_t index) const { return fields_.at(index); }

    // Rows of this table the server has stored since open().
    std::uint64_t storedRows() const { return stored_; }

    // The largest statement to send; 0 reads it from the server at open().
    void setStatementLimit(std::size_t bytes) { limit_ = bytes; }

    // For rows formatted elsewhere (another thread): a statement starts with head(), rows
    // "(..)" follow comma-separated, `starts` holds where each row begins, and the whole stays
    // within statementLimit() unless it holds one row. Both are known once open.
    const std::string& head() const { return head_; }
    std::size_t statementLimit() const { return effectiveLimit_; }
    // The most rows in one statement, 0 for no limit: on a cluster, each statement is a write
    // set that must stay within the cluster's limits.
    std::size_t statementRows() const { return rowLimit_; }
    // Statements sent again since open() after a conflict with another node's write.
    std::uint64_t conflictsRetried() const { return retried_; }
    // Sends such a statement. Gives back the buffers emptied for reuse: `statement` holds
    // head().
    void sendStatement(std::string& statement, std::vector<std::size_t>& starts);

  private:
    void flush();
    void execute(const std::string& statement);
    void send(std::size_t firstRow);
    std::uint64_t countRows();

    Connection& connection_;
    std::string table_;
    std::string sql_;
    bool active_ = false;
    std::vector<std::string> fields_;
    std::string head_;                 // "INSERT INTO `t` (`a`,`b`) VALUES "
    std::string batch_;                // the statement being sent: head_, then rows "(..)"
    std::vector<std::size_t> starts_;  // where each of its rows begins in batch_
    std::size_t limit_ = 0;
    std::size_t effectiveLimit_ = 0;
    std::size_t rowLimit_ = 0;
    int conflictRetries_ = 0;
    std::uint64_t retried_ = 0;
    std::uint64_t baseCount_ = 0;  // rows the table held at open()
    std::uint64_t stored_ = 0;
};

}  // namespace velunder::mysql
