#pragma once

// The keys of one index while its table is written, within a memory budget shared by every
// index of the file. Keys gather in memory (SortKeyBuffer); when the budget is spent, the
// largest gathering is sorted and goes to disk as a run (KeyRunFile). Building the index merges
// the runs and what is left in memory into one stream in index order. The result is the same,
// entry for entry, whether or not anything went to disk.
//
// A unique index still refuses a repeated key at once: keys in memory are checked exactly, and
// those on disk through a filter that rules out almost every new key, then an exact search of
// the runs for the few it cannot.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "jet/index/IndexPage.h"
#include "jet/index/KeyFilter.h"
#include "jet/index/KeyRunFile.h"
#include "jet/index/SortKeyBuffer.h"

namespace velunder::jet {

class IndexKeys;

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

    // Moves the largest gatherings of keys to disk until all fit in the budget again. Call it
    // between rows: a failure (a full disk) then leaves no row half added.
    void settle() {
        if (used_ > limit_) {
            spillLargest();
        }
    }

  private:
    friend class IndexKeys;
    void spillLargest();

    size_t limit_;
    std::filesystem::path beside_;
    size_t used_ = 0;
    std::vector<IndexKeys*> members_;
};

// Entries of an index in index order (key bytes, then row), merged from its runs and memory.
class SortedKeys {
  public:
    // Moves to the next entry; false after the last.
    bool next();
    std::span<const uint8_t> key() const { return key_; }
    IndexRowRef row() const { return IndexRowRef::fromPointer(row_); }

  private:
    friend class IndexKeys;
    SortedKeys(const SortKeyBuffer& memory, const KeyRunFile* runs);
    bool advance(size_t source);  // loads the next entry of a source; false when it has none
    bool before(size_t a, size_t b) const;

    const SortKeyBuffer* memory_;
    size_t memoryAt_ = 0;
    std::vector<KeyRunFile::Cursor> cursors_;
    // Current entry of each source: cursors first, memory last.
    std::vector<std::span<const uint8_t>> keys_;
    std::vector<uint32_t> rows_;
    std::vector<size_t> heap_;  // sources with an entry, the smallest on top
    bool started_ = false;
    std::span<const uint8_t> key_;
    uint32_t row_ = 0;
};

class IndexKeys {
  public:
    // `unique`: see SortKeyBuffer. Without a budget every key stays in memory.
    IndexKeys(bool unique, KeyMemoryBudget* budget);
    ~IndexKeys();
    IndexKeys(const IndexKeys&) = delete;
    IndexKeys& operator=(const IndexKeys&) = delete;

    // As SortKeyBuffer's: accepts() checks a key against every key so far, in memory or not.
    bool accepts(std::span<const uint8_t> key, bool hasNull);
    void prefetch(std::span<const uint8_t> key, bool hasNull) const;
    bool add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull);

    uint64_t size() const { return buffer_.size() + (runs_ ? runs_->entryCount() : 0); }
    size_t runCount() const { return runs_ ? runs_->runCount() : 0; }

    // Sorts the keys in memory; ends the adding. May run on another thread than the one that
    // reads sorted() afterwards, but not beside any other call.
    void sortMemory();
    // Every entry in index order; sorts first if needed. Several may be read at once.
    SortedKeys sorted();

    // Sorts the keys in memory and writes them to disk as one run, freeing their memory.
    void spill();
    size_t memoryBytes() const;
    // Memory that spill() would free.
    size_t memoryInBuffer() const;

  private:
    friend class KeyMemoryBudget;
    void charge();
    void rebuildFilter();

    bool unique_;
    KeyMemoryBudget* budget_;
    SortKeyBuffer buffer_;
    std::unique_ptr<KeyRunFile> runs_;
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
};

}  // namespace velunder::jet
