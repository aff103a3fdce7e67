#pragma once

// The keys of one index while its table is written, within a memory budget shared by every
// index of the file. Keys gather in memory (SortKeyBuffer); when the budget runs short, the
// largest gathering is sorted and goes to disk as a run (KeyRunFile), on another thread while
// rows keep coming. Building the index merges the runs and what is left in memory into one
// stream in index order. The result is the same, entry for entry, whether or not anything went
// to disk.
//
// A unique index still refuses a repeated key at once: keys in memory (and those on their way to
// disk) are checked exactly, and those on disk through a filter that rules out almost every new
// key, then an exact search of the runs for the few it cannot.

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "jet/index/IndexPage.h"
#include "jet/sort/KeyFilter.h"
#include "jet/sort/KeyHash.h"
#include "jet/sort/KeyRunFile.h"
#include "jet/sort/SortKeyBuffer.h"
#include "jet/sort/SortedKeys.h"

namespace velunder::jet {

class IndexKeys;

// The memory index keys may take, as set by VELUNDER_INDEX_MEMORY_MB (64 MB when it is not
// set). Throws JetError naming a setting that is not a whole number from 1 to 1048576.
size_t keyMemorySetting();

// The memory all index keys of one new file may take together.
class KeyMemoryBudget {
  public:
    // `beside`: the database being written, beside which scratch files are made.
    KeyMemoryBudget(size_t limitBytes, std::filesystem::path beside);
    KeyMemoryBudget(const KeyMemoryBudget&) = delete;
    KeyMemoryBudget& operator=(const KeyMemoryBudget&) = delete;

    size_t limit() const { return limit_; }
    size_t used() const { return used_; }
    const std::filesystem::path& beside() const { return beside_; }

    // Keeps the keys within the budget. Once the gatherings in memory pass half the room left
    // to them (the budget less filters and search fences), the largest starts on its way to
    // disk on another thread; past the whole budget, rows wait for the runs being written. Call
    // it between rows: a failure (a full disk) then leaves no row half added.
    void settle() {
        if (used_ > limit_ || 2 * buffered_ > roomForBuffers()) {
            settleSlow();
        }
    }

  private:
    friend class IndexKeys;
    size_t roomForBuffers() const {
        const size_t other = used_ - buffered_ - leaving_;
        return other < limit_ ? limit_ - other : 0;
    }
    void settleSlow();
    void waitForRuns();

    size_t limit_;
    std::filesystem::path beside_;
    size_t used_ = 0;
    size_t buffered_ = 0;  // of that, keys gathering in memory
    size_t leaving_ = 0;   // keys on their way to disk
    std::vector<IndexKeys*> members_;
};

class IndexKeys {
  public:
    // `unique`: see SortKeyBuffer. Without a budget every key stays in memory.
    IndexKeys(bool unique, KeyMemoryBudget* budget);
    ~IndexKeys();
    IndexKeys(const IndexKeys&) = delete;
    IndexKeys& operator=(const IndexKeys&) = delete;

    // As SortKeyBuffer's: accepts() checks a key against every key so far, in memory or not.
    // A key given with its hash (HashedKey) is hashed once, whatever looks it up.
    bool accepts(const HashedKey& key, bool hasNull);
    void prefetch(const HashedKey& key, bool hasNull) const;
    bool add(const HashedKey& key, IndexRowRef row, bool hasNull);
    bool accepts(std::span<const uint8_t> key, bool hasNull) {
        return accepts(HashedKey(key), hasNull);
    }
    bool add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull) {
        return add(HashedKey(key), row, hasNull);
    }

    uint64_t size() const {
        return buffer_.size() + leaving_.size() + (runs_ ? runs_->entryCount() : 0);
    }
    size_t runCount() const { return runs_ ? runs_->runCount() : 0; }

    // Waits for the run being written, if any, and makes it one of the index's runs. Throws
    // what writing it met (a full disk); its keys are then back in memory.
    void waitForRun();
    // Sorts the keys in memory; ends the adding. Call waitForRun() first. May run on another
    // thread than the one that reads sorted() afterwards, but not beside any other call.
    void sortMemory();
    // Every entry in index order; sorts first if needed. Several may be read at once.
    SortedKeys sorted();

    // Moves the keys in memory to disk as one run, written on another thread; waits for an
    // earlier run of this index first. Their memory counts until waitForRun().
    void startRun();
    size_t memoryBytes() const;
    // Memory that startRun() would take off the keys gathering.
    size_t memoryInBuffer() const;

  private:
    friend class KeyMemoryBudget;
    void charge();
    void rebuildFilter();
    void writeLeaving();  // on the run's thread
    void restoreLeaving();

    bool unique_;
    KeyMemoryBudget* budget_;
    SortKeyBuffer buffer_;
    std::unique_ptr<KeyRunFile> runs_;
    // Keys on their way to disk: read only, by both threads, until waitForRun(); empty (its
    // arrays kept for the next gathering) otherwise.
    SortKeyBuffer leaving_;
    size_t leavingBytes_ = 0;
    // What the run's thread does for the filter: nothing (the keys ascend, no filter is needed),
    // puts the keys in, or builds a larger filter of every key on disk.
    enum class FilterWork { None, Add, Rebuild };
    FilterWork leavingFilter_ = FilterWork::None;
    struct FilterSize {
        uint64_t capacity = 0;  // keys
        size_t bytes = 0;
    };
    FilterSize filterSize(uint64_t onDisk) const;
    FilterSize nextFilterSize_;
    KeyFilter nextFilter_;
    // Unique indexes whose keys so far came in strictly ascending order need no check at all
    // while that lasts (an autonumber key, say): the last of them.
    bool ascending_ = true;
    Bytes lastKey_;
    bool haveLast_ = false;
    // Once keys come out of order, the keys on disk are behind this filter.
    KeyFilter filter_;
    uint64_t filterCapacity_ = 0;  // keys the filter was sized for
    uint64_t filtered_ = 0;        // keys put in it
    size_t charged_ = 0;           // memory counted against the budget
    size_t chargedBuffer_ = 0;     // of that, buffer_
    size_t chargedLeaving_ = 0;    // and leaving_
    std::future<void> writing_;    // the run's thread; last, so that it ends first
};

}  // namespace velunder::jet
