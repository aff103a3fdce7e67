#pragma once

// The entries of an index in index order (key bytes, then row), merged from its sorted runs on
// disk and the sorted keys still in memory. With runs to merge, the merge goes on in a thread of
// its own a batch ahead of the reader, so that building the index tree and merging its entries
// take a core each.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jet/index/IndexPage.h"
#include "jet/sort/KeyRunFile.h"
#include "jet/sort/SortKeyBuffer.h"

namespace velunder::jet {

// A heap merge of the runs and the memory, one entry at a time.
class KeyMerge {
  public:
    KeyMerge(const SortKeyBuffer& memory, const KeyRunFile* runs);
    // Runs (or stretches of the file) alone, each read through its cursor.
    explicit KeyMerge(std::vector<KeyRunFile::Cursor> cursors);
    // Moves to the next entry; false after the last. key() stays valid until the next call.
    bool next();
    std::span<const uint8_t> key() const { return key_; }
    uint32_t rowPointer() const { return row_; }

  private:
    bool advance(size_t source);  // loads the next entry of a source; false when it has none
    bool before(size_t a, size_t b) const;
    void siftDownTop();  // puts the top source, given a new entry, in its place in the heap

    const SortKeyBuffer* memory_;  // none: the cursors are all
    size_t memoryAt_ = 0;
    std::vector<KeyRunFile::Cursor> cursors_;
    // Current entry of each source: cursors first, memory last.
    std::vector<std::span<const uint8_t>> keys_;
    std::vector<uint32_t> rows_;
    std::vector<uint64_t> prefixes_;  // of each current key, compared first
    std::vector<size_t> heap_;        // sources with an entry, the smallest on top
    bool started_ = false;
    std::span<const uint8_t> key_;
    uint32_t row_ = 0;
};

// Entries merged ahead by a thread, a batch at a time.
struct MergedBatch {
    std::vector<uint8_t> keys;   // key bytes back to back
    std::vector<uint32_t> ends;  // where each key ends in them
    std::vector<uint32_t> rows;
    bool last = false;
};

class SortedKeys {
  public:
    SortedKeys(const SortKeyBuffer& memory, const KeyRunFile* runs);
    SortedKeys(SortedKeys&&) noexcept;
    SortedKeys& operator=(SortedKeys&&) noexcept;
    ~SortedKeys();

    // Moves to the next entry; false after the last. key() stays valid until the next call.
    bool next();
    std::span<const uint8_t> key() const { return key_; }
    IndexRowRef row() const { return IndexRowRef::fromPointer(row_); }

  private:
    // Nothing on disk: the keys in memory, in place.
    const SortKeyBuffer* memory_;
    size_t memoryAt_ = 0;
    // Runs on disk: merged a batch ahead (by a thread, or in next() when there is no thread to
    // be had).
    struct Merging;
    std::unique_ptr<Merging> ahead_;
    const MergedBatch* batch_ = nullptr;
    size_t batchAt_ = 0;
    std::span<const uint8_t> key_;
    uint32_t row_ = 0;
};

}  // namespace velunder::jet
