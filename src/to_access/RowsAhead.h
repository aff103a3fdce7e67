#pragma once

// The rows of a streaming query read from the server and made into field values on a thread of
// their own, a batch ahead of the rows being written: reading the server's rows and writing the
// file then take a core each. Batches are bounded in rows and in bytes, so memory stays flat
// whatever the table holds.
//
//   RowsAhead rows(query, fieldCount);     // query open, on its first row
//   while (rows.next()) use(rows.row());   // rethrows what reading met, after the rows before

#include <cstddef>
#include <exception>
#include <span>
#include <vector>

#include "adox/Variant.h"
#include "common/FilledAhead.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {

class RowsAhead {
  public:
    // `query` stands on its first row (or at its end); nothing else may use it, or its
    // connection, until this object is gone. Reads the first `fieldCount` fields of each row.
    RowsAhead(mysql::ReadOnlyQuery& query, size_t fieldCount);
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Moves to the next row (the first, at the first call); false after the last. Rethrows what
    // reading met once the rows read before it are done.
    bool next();
    // The current row's values, which the caller may move from.
    std::span<adox::Variant> row() {
        return {held_->values.data() + at_ * fieldCount_, fieldCount_};
    }

  private:
    struct Batch {
        std::vector<adox::Variant> values;  // fieldCount_ a row
        size_t rows = 0;
        bool last = false;         // the query has no rows after this batch's
        std::exception_ptr error;  // what ended the reading, after these rows
    };

    void fill(Batch& batch);  // reads rows from the query into `batch`

    mysql::ReadOnlyQuery& query_;
    size_t fieldCount_;
    Batch* held_ = nullptr;  // the batch row() reads
    size_t at_ = 0;          // its current row
    // Last: its thread reads the query as soon as it starts. Destroying it stops the thread; the
    // query stays where it got to.
    FilledAhead<Batch> ahead_;
};

}  // namespace velunder
