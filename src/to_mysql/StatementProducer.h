#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adox/ForwardCursor.h"

namespace velunder {

// Reads one table's rows on a thread of its own and formats them into multi-row INSERT
// statements, a few statements ahead of the thread that sends them, so reading and formatting
// overlap the server's work. At most a few statements wait, so memory stays constant whatever
// the table's size.
class StatementProducer {
  public:
    struct Statement {
        std::string sql;                  // head, then rows "(..)" comma-separated
        std::vector<std::size_t> starts;  // where each row begins in sql
        std::exception_ptr error;         // the last one: why the rows after it are missing
        int stage = 0;                    // how far the row that failed had got
    };

    // The rows are those of `cursor` from its current one on. `source[i]` is the Access column
    // of the statement's i-th column. Statements begin with `head` and stay within `limit` bytes
    // unless they hold a single row.
    // `where[i]` names the i-th column in messages about a value that cannot go in. A statement
    // holds at most `maxRows` rows when that is not 0.
    StatementProducer(adox::ForwardCursor cursor, std::vector<int> source, std::string head,
                      std::size_t limit, bool noBackslashEscapes,
                      std::vector<std::string> where = {}, std::size_t maxRows = 0);
    // Stops the reading thread and waits for it.
    ~StatementProducer();
    StatementProducer(const StatementProducer&) = delete;
    StatementProducer& operator=(const StatementProducer&) = delete;

    // Waits for the next statement and swaps it into `out`, whose buffers are taken back for
    // reuse. False once every statement has been handed out.
    bool next(Statement& out);

  private:
    void run();
    void produce();
    // Hands a statement to the sender, waiting while enough are queued; false when stopping.
    bool push(Statement& s);
    Statement spare();

    adox::ForwardCursor cursor_;
    const std::vector<int> source_;
    const std::vector<std::string> where_;
    const std::string head_;
    const std::size_t limit_;
    const std::size_t maxRows_;
    const bool noBackslashEscapes_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Statement> ready_;
    std::vector<Statement> spares_;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last, so it starts once everything it uses exists
};

}  // namespace velunder
