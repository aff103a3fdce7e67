#pragma once

// Batches filled on a thread of their own one ahead of the reader: while the reader works through
// one batch, the thread fills the other, so that producing and using the items take a core each.
// Two batches are kept and reused, so memory stays what two batches hold.
//
//   FilledAhead<Batch> ahead([&](Batch& b) { ...fill b...; return noMoreAfterIt; });
//   for (;;) { Batch& b = ahead.take(); use(b); if (b was the last) break; }
//
// When no thread can be had, take() fills the batch itself: the same items, one core.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace velunder {

template <class Batch>
class FilledAhead {
  public:
    // `fill` fills the batch it is given (emptying it first is its own business) and returns true
    // when nothing comes after it. What it throws reaches the reader at the take() of that batch,
    // after the batches filled before it.
    explicit FilledAhead(std::function<bool(Batch&)> fill) : fill_(std::move(fill)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {  // no thread to be had: take() fills
        }
    }
    // Stops the thread once the batch it is filling is done; what it filled is dropped.
    ~FilledAhead() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
    }
    FilledAhead(const FilledAhead&) = delete;
    FilledAhead& operator=(const FilledAhead&) = delete;

    // The next batch, filled; the batch taken before goes back to be filled again. Not to be
    // called again after the last batch.
    Batch& take() {
        if (ended_) {
            throw std::logic_error("a batch was asked for after the last one");
        }
        const size_t i = next_;
        next_ ^= 1;
        if (!thread_.joinable()) {
            // A throw leaves ended_ false: the caller stops at it anyway.
            ended_ = fill_(slots_[i].batch);
            return slots_[i].batch;
        }
        std::unique_lock lock(mutex_);
        if (holding_) {
            state_[i ^ 1] = State::Free;
            changed_.notify_all();
        }
        holding_ = false;
        changed_.wait(lock, [&] { return state_[i] == State::Ready || error_; });
        if (state_[i] != State::Ready) {
            ended_ = true;
            std::rethrow_exception(error_);
        }
        state_[i] = State::Held;
        holding_ = true;
        ended_ = last_[i];
        return slots_[i].batch;
    }

  private:
    enum class State { Free, Ready, Held };

    void run() {
        try {
            for (size_t i = 0;; i ^= 1) {
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return stop_ || state_[i] == State::Free; });
                    if (stop_) {
                        return;
                    }
                }
                const bool last = fill_(slots_[i].batch);
                {
                    std::lock_guard lock(mutex_);
                    last_[i] = last;
                    state_[i] = State::Ready;
                }
                changed_.notify_all();
                if (last) {
                    return;
                }
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    // Each batch on cache lines of its own: the thread writes one while the reader reads the
    // other, row after row.
    struct alignas(64) Slot {
        Batch batch;
    };

    std::function<bool(Batch&)> fill_;
    Slot slots_[2];
    // Guarded by mutex_ while the thread runs.
    alignas(64) State state_[2] = {State::Free, State::Free};
    bool last_[2] = {false, false};
    std::exception_ptr error_;
    bool stop_ = false;
    // The reader's own.
    size_t next_ = 0;       // the batch take() hands out next
    bool holding_ = false;  // the reader holds the other one
    bool ended_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace velunder
