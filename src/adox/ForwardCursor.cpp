/*
 * Holds the engine cursor's current row, reading the first during construction so that Eof is
 * already right before any MoveNext.
 */
#include "adox/ForwardCursor.h"

#include <utility>

#include "adox/AdoError.h"

namespace velunder::adox {

ForwardCursor::ForwardCursor(jet::RowCursor rows) : rows_(std::move(rows)) {
    MoveNext();
}

void ForwardCursor::MoveNext() {
    if (eof_) {
        throw AdoError("Either BOF or EOF is True, or the current record has been deleted.");
    }
    // If reading throws, eof_ keeps its false value.
    eof_ = !asProvider([&] { return rows_.next(row_); });
    if (eof_) {
        row_.clear();
    }
}

}  // namespace velunder::adox
