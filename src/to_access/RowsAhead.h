#pragma once

// The rows of a streaming query read from the server and made into field values on a thread of
// their own, a batch ahead of the rows being written: reading the server's rows and writing the
// file then take a core each. Batches are bounded in rows and in bytes, so memory stays flat
// whatever the table holds. Given the columns the values go into, a value that goes straight
// into its column is made in the engine's form there (serverCell); any other stays the
// server's variant, for the field to convert or refuse.
//
//   RowsAhead rows(query, targets);        // query open, on its first row
//   while (rows.next()) use(rows.row());   // rethrows what reading met, after the rows before

#include <cstddef>
#include <exception>
#include <span>
#include <variant>
#include <vector>

#include "adox/FieldConversion.h"
#include "adox/Variant.h"
#include "common/FilledAhead.h"
#include "mysql/ReadOnlyQuery.h"
#include "to_access/ServerValue.h"

namespace velunder {

class RowsAhead {
  public:
    // `query` stands on its first row (or at its end); nothing else may use it, or its
    // connection, until this object is gone. Reads the first `fieldCount` fields of each row,
    // each as the server's variant.
    RowsAhead(mysql::ReadOnlyQuery& query, size_t fieldCount);
    // Reads the first `targets.size()` fields of each row, each for the column of its target.
    RowsAhead(mysql::ReadOnlyQuery& query, std::vector<adox::FieldTarget> targets);
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Moves to the next row (the first, at the first call); false after the last. Rethrows what
    // reading met once the rows read before it are done.
    bool next();
    // The current row's values, which the caller may move from.
    std::span<ServerCell> row() { return {held_->values.data() + at_ * fieldCount_, fieldCount_}; }

  private:
    struct Batch {
        std::vector<ServerCell> values;  // fieldCount_ a row
        size_t rows = 0;
        bool last = false;         // the query has no rows after this batch's
        std::exception_ptr error;  // what ended the reading, after these rows
    };

    void fill(Batch& batch);  // reads rows from the query into `batch`

    mysql::ReadOnlyQuery& query_;
    size_t fieldCount_;
    std::vector<adox::FieldTarget> targets_;  // none: every value as the server's variant
    Batch* held_ = nullptr;                   // the batch row() reads
    size_t at_ = 0;                           // its current row
    // Last: its thread reads the query as soon as it starts. Destroying it stops the thread; the
    // query stays where it got to.
    FilledAhead<Batch> ahead_;
};

}  // namespace velunder
