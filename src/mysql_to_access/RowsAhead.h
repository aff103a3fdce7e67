#pragma once

// The rows of a streaming query read from the server and made into field values on a thread of
// their own, a batch ahead of the rows being written: reading the server's rows and writing the
// file then take a core each. Batches are bounded in rows and in bytes, so memory stays flat
// whatever the table holds.
//
//   RowsAhead rows(query, fieldCount);     // query open, on its first row
//   while (rows.next()) use(rows.row());   // rethrows what reading met, after the rows before

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "adox/Variant.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {

class RowsAhead {
  public:
    // `query` stands on its first row (or at its end); nothing else may use it, or its
    // connection, until this object is gone. Reads the first `fieldCount` fields of each row.
    RowsAhead(mysql::ReadOnlyQuery& query, size_t fieldCount);
    // Stops the reading thread; the query stays where it got to.
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Moves to the next row (the first, at the first call); false after the last. Rethrows what
    // reading met once the rows read before it are done.
    bool next();
    // The current row's values, which the caller may move from.
    std::span<adox::Variant> row() {
        return {batches_[held_].values.data() + at_ * fieldCount_, fieldCount_};
    }

  private:
    struct Batch {
        std::vector<adox::Variant> values;  // fieldCount_ a row
        size_t rows = 0;
        bool last = false;         // the query has no rows after this batch's
        std::exception_ptr error;  // what ended the reading, after these rows
    };
    enum class State { Free, Ready, Held };

    void fill(Batch& batch);  // reads rows from the query into `batch`
    void run();               // the reading thread

    mysql::ReadOnlyQuery& query_;
    size_t fieldCount_;
    Batch batches_[2];
    State state_[2] = {State::Free, State::Free};
    size_t held_ = 0;  // the batch row() reads, when holding_
    bool holding_ = false;
    size_t at_ = 0;        // its current row
    size_t takeNext_ = 0;  // the batch next() takes after it
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // not started when no thread can be had: next() reads then
};

}  // namespace velunder
