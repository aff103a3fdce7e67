#include "mysql_to_access/RowsAhead.h"

#include <system_error>
#include <utility>

#include "mysql_to_access/ServerValue.h"

namespace velunder {
namespace {

// A batch ends at whichever comes first: enough rows to make handing it over cheap, or enough
// bytes that two batches of long values stay small beside the rest of the work.
constexpr size_t kBatchRows = 512;
constexpr size_t kBatchBytes = size_t{1} << 20;

}  // namespace

RowsAhead::RowsAhead(mysql::ReadOnlyQuery& query, size_t fieldCount)
    : query_(query), fieldCount_(fieldCount) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {  // no thread to be had: next() reads the rows itself
    }
}

RowsAhead::~RowsAhead() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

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
                batch.values.push_back(serverValue(field));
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

void RowsAhead::run() {
    for (size_t i = 0;; i ^= 1) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || state_[i] == State::Free; });
            if (stop_) {
                return;
            }
        }
        fill(batches_[i]);
        {
            std::lock_guard lock(mutex_);
            state_[i] = State::Ready;
        }
        changed_.notify_all();
        if (batches_[i].last) {
            return;
        }
    }
}

bool RowsAhead::next() {
    if (holding_) {
        Batch& held = batches_[held_];
        if (at_ + 1 < held.rows) {
            ++at_;
            return true;
        }
        if (held.last) {
            if (held.error) {
                std::rethrow_exception(std::exchange(held.error, nullptr));
            }
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            state_[held_] = State::Free;
        }
        changed_.notify_all();
        holding_ = false;
    }
    const size_t i = takeNext_;
    if (thread_.joinable()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return state_[i] == State::Ready; });
        state_[i] = State::Held;
    } else {
        fill(batches_[i]);
    }
    takeNext_ ^= 1;
    held_ = i;
    holding_ = true;
    at_ = 0;
    if (batches_[i].rows == 0) {
        // Only the last batch is empty: nothing more, or what stopped the reading.
        if (batches_[i].error) {
            std::rethrow_exception(std::exchange(batches_[i].error, nullptr));
        }
        return false;
    }
    return true;
}

}  // namespace velunder
