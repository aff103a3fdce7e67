#include "to_mysql/StatementProducer.h"

#include <utility>

#include "adox/AdoError.h"
#include "common/Exception.h"
#include "to_mysql/ValueLiteral.h"

namespace velunder {

namespace {

// Statements queued ahead of the sender: one lets the next be sent as soon as the server is
// done; more only cost memory, as the sender cannot go faster than the server.
constexpr std::size_t kQueued = 2;
// Room past the limit for the row that crosses it, so a buffer is allocated once, not regrown.
constexpr std::size_t kRowRoom = 64u << 10;

}  // namespace

StatementProducer::StatementProducer(adox::ForwardCursor cursor, std::vector<int> source,
                                     std::string head, std::size_t limit, bool noBackslashEscapes,
                                     std::vector<std::string> where, std::size_t maxRows)
    : cursor_(std::move(cursor)),
      source_(std::move(source)),
      where_(std::move(where)),
      head_(std::move(head)),
      limit_(limit),
      maxRows_(maxRows),
      noBackslashEscapes_(noBackslashEscapes),
      thread_([this] { run(); }) {}

StatementProducer::~StatementProducer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool StatementProducer::next(Statement& out) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    if (ready_.empty()) {
        return false;
    }
    spares_.push_back(std::move(out));
    out = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

StatementProducer::Statement StatementProducer::spare() {
    Statement s;
    {
        std::lock_guard lock(mutex_);
        if (!spares_.empty()) {
            s = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    s.sql.reserve(limit_ + kRowRoom);
    s.sql.assign(head_);
    s.starts.clear();
    s.error = nullptr;
    s.stage = 0;
    return s;
}

bool StatementProducer::push(Statement& s) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_.size() < kQueued || stopping_; });
    if (stopping_) {
        return false;
    }
    ready_.push_back(std::move(s));
    lock.unlock();
    changed_.notify_all();
    return true;
}

void StatementProducer::run() {
    try {
        produce();
    } catch (...) {
        // produce() hands its own failures on; this is a failure to hand them on (memory).
        Statement s;
        s.error = std::current_exception();
        s.stage = 2;
        push(s);
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void StatementProducer::produce() {
    Statement s = spare();
    const jet::Value null = jet::Null{};
    bool anyRow = false;
    for (;;) {
        try {
            if (anyRow) {
                cursor_.MoveNext();
            }
            if (cursor_.Eof()) {
                break;
            }
        } catch (const adox::AdoError&) {
            // A row the file does not give, at the stage the previous row reached.
            s.error = std::current_exception();
            s.stage = anyRow ? 2 : 0;
            push(s);
            return;
        }
        anyRow = true;
        const std::vector<jet::Value>& row = cursor_.Row();
        const std::size_t mark = s.sql.size();
        const bool hasRows = !s.starts.empty();
        try {
            if (hasRows) {
                s.sql += ',';
            }
            s.starts.push_back(s.sql.size());
            s.sql += '(';
            for (std::size_t i = 0; i < source_.size(); ++i) {
                if (i) {
                    s.sql += ',';
                }
                // A row shorter than the table's columns reads as nulls at its end.
                const auto at = static_cast<std::size_t>(source_[i]);
                try {
                    appendValueLiteral(s.sql, at < row.size() ? row[at] : null,
                                       noBackslashEscapes_);
                } catch (const EUnfitValue& e) {
                    if (i >= where_.size()) {
                        throw;
                    }
                    throw EUnfitValue(where_[i] + ": " + e.message());
                }
            }
            s.sql += ')';
        } catch (...) {
            // The rows before this one still go in, then the failure ends the table.
            s.sql.resize(mark);
            s.starts.pop_back();
            s.error = std::current_exception();
            s.stage = 1;
            push(s);
            return;
        }
        if (hasRows && s.sql.size() >= limit_) {
            // The row does not fit: it begins the next statement.
            Statement n = spare();
            n.starts.push_back(n.sql.size());
            n.sql.append(s.sql, mark + 1);
            s.sql.resize(mark);
            s.starts.pop_back();
            if (!push(s)) {
                return;
            }
            s = std::move(n);
        }
        if (s.sql.size() >= limit_ || (maxRows_ > 0 && s.starts.size() >= maxRows_)) {
            if (!push(s)) {
                return;
            }
            s = spare();
        }
    }
    if (!s.starts.empty()) {
        push(s);
    }
}

}  // namespace velunder
