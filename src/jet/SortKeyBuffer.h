#pragma once

// Collects the entries of one index while rows are appended, then hands them to the tree builder
// in key order. Keys live back to back in one buffer (about 12 bytes of bookkeeping per entry),
// so a table of a million rows costs its keys and little more.

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "jet/IndexPage.h"
#include "jet/Value.h"

namespace velunder::jet {

class SortKeyBuffer {
  public:
    // `unique`: keys must not repeat, except those holding a null in some column (Access
    // accepts several of those, as SQL does); add() then checks each key as it comes.
    explicit SortKeyBuffer(bool unique = false);
    // The uniqueness set refers back to this object: hold buffers by pointer.
    SortKeyBuffer(const SortKeyBuffer&) = delete;
    SortKeyBuffer& operator=(const SortKeyBuffer&) = delete;

    // Adds one entry. `hasNull`: some column of the key is null. Returns false, adding nothing,
    // when the index is unique and an entry with equal key bytes (and no null) is already there.
    bool add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull = false);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Puts the entries in index order: key bytes, then row. Ends the adding: add() afterwards
    // throws.
    void sort();

    std::span<const uint8_t> key(size_t i) const {
        return std::span<const uint8_t>(keys_).subspan(entries_[i].offset, entries_[i].length);
    }
    IndexRowRef row(size_t i) const { return IndexRowRef::fromPointer(entries_[i].row); }
    bool hasNull(size_t i) const { return entries_[i].hasNull; }

    // Distinct key values among the entries (the count a table definition keeps per index).
    // Valid after sort().
    size_t distinctKeys() const;

    // Sorts if needed and feeds every entry to `builder`; does not call finish().
    void feed(IndexTreeBuilder& builder);

    size_t memoryBytes() const;

  private:
    struct Entry {
        uint32_t offset;
        uint32_t row;  // page << 8 | row
        uint16_t length;
        bool hasNull;
    };
    struct KeyHash {
        const SortKeyBuffer* owner;
        size_t operator()(uint32_t index) const;
    };
    struct KeyEqual {
        const SortKeyBuffer* owner;
        bool operator()(uint32_t a, uint32_t b) const;
    };

    Bytes keys_;
    std::vector<Entry> entries_;
    bool unique_;
    bool sorted_ = true;
    bool frozen_ = false;
    // Unique indexes: entries (by position) whose keys hold no null, looked up by key bytes.
    std::unordered_set<uint32_t, KeyHash, KeyEqual> seen_;
};

}  // namespace velunder::jet
