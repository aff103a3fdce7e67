#include "to_access/RowsAhead.h"

#include <utility>

#include "to_access/ServerValue.h"

namespace velunder {
namespace {

// A batch ends at whichever comes first: enough rows to make handing it over cheap, or enough
// bytes that two batches of long values stay small beside the rest of the work.
constexpr size_t kBatchRows = 512;
constexpr size_t kBatchBytes = size_t{1} << 20;

}  // namespace

RowsAhead::RowsAhead(mysql::ReadOnlyQuery& query, size_t fieldCount)
    : query_(query), fieldCount_(fieldCount), ahead_([this](Batch& batch) {
          fill(batch);
          return batch.last;
      }) {}

RowsAhead::RowsAhead(mysql::ReadOnlyQuery& query, std::vector<adox::FieldTarget> targets)
    : query_(query),
      fieldCount_(targets.size()),
      targets_(std::move(targets)),
      ahead_([this](Batch& batch) {
          fill(batch);
          return batch.last;
      }) {}

void RowsAhead::fill(Batch& batch) {
    batch.values.clear();
    batch.rows = 0;
    batch.last = false;
    batch.error = nullptr;
    size_t bytes = 0;
    try {
        while (!query_.eof() && batch.rows < kBatchRows && bytes < kBatchBytes) {
            for (size_t j = 0; j < fieldCount_; ++j) {
                const mysql::Field field = query_.field(j);
                bytes += field.bytes().size();
                batch.values.push_back(
                    serverCell(field, targets_.empty() ? nullptr : &targets_[j]));
            }
            ++batch.rows;
            query_.next();
        }
        batch.last = query_.eof();
    } catch (...) {
        // The row being read is dropped whole; those before it stand.
        batch.values.resize(batch.rows * fieldCount_);
        batch.error = std::current_exception();
        batch.last = true;
    }
}

bool RowsAhead::next() {
    if (held_ != nullptr && at_ + 1 < held_->rows) {
        ++at_;
        return true;
    }
    if (held_ == nullptr || !held_->last) {
        held_ = &ahead_.take();
        at_ = 0;
        if (held_->rows > 0) {
            return true;
        }
    }
    // Past the last row: nothing more, or what stopped the reading (said once).
    if (held_->error) {
        std::rethrow_exception(std::exchange(held_->error, nullptr));
    }
    return false;
}

}  // namespace velunder
