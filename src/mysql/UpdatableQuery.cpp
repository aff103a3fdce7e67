#include "mysql/UpdatableQuery.h"

#include <algorithm>

#include "mysql/Connection.h"
#include "mysql/MySqlError.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"
#include "mysql/WriteBatches.h"

namespace velunder::mysql {

namespace {

// Bigger statements cost memory on both sides and are slower: a MariaDB server took twice as long
// to store the same rows sent in 4 MB statements as in 1 MB ones, with MyISAM and InnoDB alike.
constexpr std::size_t kMaxStatementBytes = 1u << 20;
// Room left under max_allowed_packet for the packet header and the server's own bookkeeping.
constexpr std::size_t kPacketHeadroom = 4096;

}  // namespace

UpdatableQuery::UpdatableQuery(Connection& connection) : connection_(connection) {}

void UpdatableQuery::setTable(std::string_view tableName) {
    table_ = tableName;
    sql_ = "select * from " + quoteIdentifier(table_) + " where 1=0";
}

void UpdatableQuery::open() {
    close();
    ReadOnlyQuery q(connection_);
    q.setSql(sql_);
    q.open();
    fields_.clear();
    for (std::size_t i = 0; i < q.fieldCount(); ++i) {
        fields_.push_back(q.fieldDef(i).name);
    }
    q.close();
    head_ = "INSERT INTO " + quoteIdentifier(table_) + " (";
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        head_ += (i ? "," : "") + quoteIdentifier(fields_[i]);
    }
    head_ += ") VALUES ";
    effectiveLimit_ = limit_;
    if (effectiveLimit_ == 0) {
        q.setSql("SELECT @@max_allowed_packet");
        q.open();
        std::size_t packet = static_cast<std::size_t>(q.field(0).asInteger());
        effectiveLimit_ =
            std::min(kMaxStatementBytes,
                     packet > 2 * kPacketHeadroom ? packet - kPacketHeadroom : packet / 2);
    }
    const WriteBatchLimits batches = writeBatchLimits(connection_.cluster(), effectiveLimit_);
    effectiveLimit_ = batches.bytes;
    rowLimit_ = batches.rows;
    conflictRetries_ = batches.conflictRetries;
    retried_ = 0;
    baseCount_ = countRows();
    stored_ = 0;
    batch_ = head_;
    starts_.clear();
    active_ = true;
}

void UpdatableQuery::close() {
    active_ = false;
    batch_.clear();
    starts_.clear();
}

void UpdatableQuery::flush() {
    if (starts_.empty()) {
        return;
    }
    try {
        execute(batch_);
        stored_ += starts_.size();
    } catch (const MySqlError& e) {
        if (e.connectionLost()) {
            batch_.resize(head_.size());
            starts_.clear();
            throw;
        }
        // A non-transactional table keeps the rows before the refused one; a transactional one
        // keeps none of the statement. The count tells which, and the rest go one at a time.
        std::uint64_t now = countRows();
        std::uint64_t before = baseCount_ + stored_;
        std::size_t kept = now > before ? static_cast<std::size_t>(now - before) : 0;
        send(std::min(kept, starts_.size()));
    }
    batch_.resize(head_.size());
    starts_.clear();
}

void UpdatableQuery::sendStatement(std::string& statement, std::vector<std::size_t>& starts) {
    if (!active_) {
        throw MySqlError("The query on table " + quoteIdentifier(table_) + " is not open");
    }
    batch_.swap(statement);
    starts_.swap(starts);
    auto giveBack = [&] {
        batch_.swap(statement);
        starts_.swap(starts);
        statement.resize(head_.size());
        starts.clear();
    };
    try {
        flush();
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

void UpdatableQuery::send(std::size_t firstRow) {
    stored_ += firstRow;
    for (std::size_t i = firstRow; i < starts_.size(); ++i) {
        std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : batch_.size();
        std::string one = head_;
        one.append(batch_, starts_[i], end - starts_[i]);
        try {
            execute(one);
        } catch (const MySqlError&) {
            batch_.resize(head_.size());
            starts_.clear();
            throw;
        }
        ++stored_;
    }
}

void UpdatableQuery::execute(const std::string& statement) {
    // A statement in conflict was rolled back in full, so sending it again stores each row once.
    executeRetryingConflicts(connection_, statement, conflictRetries_, [this] { ++retried_; });
}

std::uint64_t UpdatableQuery::countRows() {
    ReadOnlyQuery q(connection_);
    q.setSql("SELECT COUNT(*) FROM " + quoteIdentifier(table_));
    q.open();
    return static_cast<std::uint64_t>(q.field(0).asInteger());
}

}  // namespace velunder::mysql
