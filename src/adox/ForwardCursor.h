#pragma once

// One table's rows read forward, in the order they are stored, as the provider reads them.

#include <vector>

#include "jet/api/Reading.h"
#include "jet/api/Values.h"

namespace velunder::adox {

// A forward-only cursor: opened on the first row (Eof when the table has none), moved row by row.
// Every error of the engine underneath reaches its caller as the provider's (AdoError).
class ForwardCursor {
  public:
    // Takes over an engine cursor that has not read a row yet and reads the first.
    explicit ForwardCursor(jet::RowCursor rows);

    bool Eof() const { return eof_; }
    // The current row's values in column order; empty at the end. A row stored before columns
    // were added may hold fewer values than the table has columns: the missing ones are null.
    const std::vector<jet::Value>& Row() const { return row_; }
    // The next row; past the last, Eof.
    void MoveNext();
    // The definition of the table being read.
    const jet::TableDef& Table() const { return rows_.table(); }

  private:
    jet::RowCursor rows_;
    std::vector<jet::Value> row_;
    bool eof_ = false;
};

}  // namespace velunder::adox
