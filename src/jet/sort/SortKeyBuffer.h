#pragma once

// Collects the entries of one index while rows are appended, then hands them to the tree builder
// in key order. Keys live back to back in one array; each entry costs 12 bytes of bookkeeping,
// plus up to 32 for the uniqueness table of a unique index.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>

#include "jet/format/Value.h"
#include "jet/index/IndexPage.h"
#include "jet/sort/KeyHash.h"
#include "jet/sort/LargeArray.h"

namespace velunder::jet {

class SortKeyBuffer {
  public:
    // `unique`: keys must not repeat, except those holding a null in some column (Access
    // accepts several of those, as SQL does); add() then checks each key as it comes.
    explicit SortKeyBuffer(bool unique = false);
    ~SortKeyBuffer();
    SortKeyBuffer(SortKeyBuffer&&) noexcept;
    SortKeyBuffer& operator=(SortKeyBuffer&&) noexcept;
    SortKeyBuffer(const SortKeyBuffer&) = delete;
    SortKeyBuffer& operator=(const SortKeyBuffer&) = delete;

    // Adds one entry. `hasNull`: some column of the key is null. Returns false, adding nothing,
    // when the index is unique and an entry with equal key bytes (and no null) is already there.
    bool add(const HashedKey& key, IndexRowRef row, bool hasNull = false);
    bool add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull = false) {
        return add(HashedKey(key), row, hasNull);
    }
    // Whether add() would take this key, without adding it: lets a writer refuse a row before
    // anything of it is written.
    bool accepts(const HashedKey& key, bool hasNull = false);
    bool accepts(std::span<const uint8_t> key, bool hasNull = false) {
        return accepts(HashedKey(key), hasNull);
    }
    // Starts fetching the part of the uniqueness table that accepts() of this key will read, so
    // that the caller can do other work meanwhile. Changes nothing.
    void prefetch(const HashedKey& key, bool hasNull = false) const;
    void prefetch(std::span<const uint8_t> key, bool hasNull = false) const {
        prefetch(HashedKey(key), hasNull);
    }
    // Whether an entry with these key bytes and no null is there. Reads only, so it may run
    // beside sortedOrder() and the other const members on another thread.
    bool holds(const HashedKey& key) const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Puts the entries in index order: key bytes, then row. Ends the adding: add() afterwards
    // throws.
    void sort();
    // The entry numbers in index order, leaving the entries where they are (and the buffer
    // usable for holds()).
    LargeArray<uint32_t> sortedOrder() const;
    // Empties the buffer for new entries, keeping the memory its key and entry arrays took (the
    // uniqueness table is let go).
    void clear();

    std::span<const uint8_t> key(size_t i) const {
        const Entry& e = entries_[i];
        return {keyBytes_.data() + e.offset, e.length};
    }
    IndexRowRef row(size_t i) const { return IndexRowRef::fromPointer(entries_[i].row); }
    bool hasNull(size_t i) const { return entries_[i].hasNull; }

    // Distinct key values among the entries (the count a table definition keeps per index).
    // Valid after sort().
    size_t distinctKeys() const;

    // Sorts if needed and feeds every entry to `builder`; does not call finish().
    void feed(IndexTreeBuilder& builder);

    size_t memoryBytes() const;
    // The part of that in use (the arrays grow ahead of their use).
    size_t usedBytes() const;

  private:
    struct Entry {
        uint32_t offset;  // of the key in keyBytes_
        uint32_t row;     // page << 8 | row
        uint16_t length;
        bool hasNull;
    };

    uint32_t store(std::span<const uint8_t> key);
    bool checkUnique(uint32_t index, const HashedKey& key);  // false when the key is already there
    bool findOrInsert(uint32_t index, uint64_t hash);        // the same, through the table
    bool findKey(std::span<const uint8_t> key, uint64_t tag, size_t& slot) const;
    void leaveAscending(uint32_t count);  // puts entries [0, count) in the table
    void growTable();
    void reserveSlot();  // grows the table when the next key would fill it past half
    // Key bytes the sort compares at a time, as two integers.
    static constexpr size_t kChunkBytes = 16;
    struct Chunk {
        uint64_t hi = 0;
        uint64_t lo = 0;
        auto operator<=>(const Chunk&) const = default;
    };
    Chunk chunkAt(uint32_t entry, size_t depth) const;
    struct Item {
        Chunk chunk;
        uint32_t entry;
    };
    LargeArray<Item> orderByKeyChunks() const;

    LargeArray<uint8_t> keyBytes_;
    LargeArray<Entry> entries_;
    bool unique_;
    size_t withNull_ = 0;  // entries whose key holds a null
    bool sorted_ = true;
    bool frozen_ = false;
    // Unique indexes: open addressing over entry numbers, keyed by key bytes.
    LargeArray<uint64_t> table_;
    size_t tableUsed_ = 0;
    bool ascending_ = true;              // keys without nulls so far strictly ascending
    std::optional<uint32_t> lastKeyed_;  // the last of them
    // Where accepts() found the free slot for a key, so that add() of the same key right after
    // does not probe the table again.
    struct Pending {
        uint64_t hash;
        size_t slot;
        size_t length;
    };
    std::optional<Pending> pending_;
};

}  // namespace velunder::jet
