#include "jet/sort/SortKeyBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jet/format/JetError.h"
#include "jet/sort/KeyHash.h"

namespace velunder::jet {
namespace {

constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ull;
// How far ahead to ask for key bytes when walking entries out of storage order.
constexpr size_t kPrefetchAhead = 16;

}  // namespace

SortKeyBuffer::SortKeyBuffer(bool unique) : unique_(unique) {}
SortKeyBuffer::~SortKeyBuffer() = default;
SortKeyBuffer::SortKeyBuffer(SortKeyBuffer&&) noexcept = default;
SortKeyBuffer& SortKeyBuffer::operator=(SortKeyBuffer&&) noexcept = default;

uint32_t SortKeyBuffer::store(std::span<const uint8_t> key) {
    if (keyBytes_.size() + key.size() > UINT32_MAX) {
        throw JetError("index too large to build in memory (4 GB of keys)");
    }
    const auto offset = static_cast<uint32_t>(keyBytes_.size());
    keyBytes_.append(key.data(), key.size());
    return offset;
}

bool SortKeyBuffer::checkUnique(uint32_t index, const HashedKey& hk) {
    // While keys come in strictly ascending order (an autonumber key, say) each is new: no
    // lookup needed. The first one out of order fills the table with all keys so far.
    if (ascending_) {
        if (!lastKeyed_ || std::ranges::lexicographical_compare(key(*lastKeyed_), key(index))) {
            lastKeyed_ = index;
            return true;
        }
        leaveAscending(index);
    }
    return findOrInsert(index, hk.hash());
}

void SortKeyBuffer::leaveAscending(uint32_t count) {
    ascending_ = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!entries_[i].hasNull) {
            findOrInsert(i, hashKey(key(i)));
        }
    }
}

bool SortKeyBuffer::accepts(const HashedKey& hk, bool hasNull) {
    if (!unique_ || hasNull || frozen_) {
        return true;
    }
    const auto k = hk.bytes();
    if (ascending_) {
        if (!lastKeyed_ || std::ranges::lexicographical_compare(key(*lastKeyed_), k)) {
            return true;
        }
        leaveAscending(static_cast<uint32_t>(entries_.size()));
    }
    if (table_.empty()) {
        return true;
    }
    reserveSlot();
    const uint64_t hash = hk.hash();
    size_t slot = 0;
    if (findKey(k, hash & kTagMask, slot)) {
        return false;
    }
    pending_ = Pending{hash, slot, k.size()};
    return true;
}

void SortKeyBuffer::prefetch(const HashedKey& k, bool hasNull) const {
    if (unique_ && !hasNull && !ascending_ && !table_.empty()) {
        const size_t mask = table_.size() - 1;
        __builtin_prefetch(&table_[(k.hash() >> 32) & mask]);
    }
}

// True when an entry with these key bytes is in the table; otherwise `slot` is the free slot
// where it would go.
bool SortKeyBuffer::findKey(std::span<const uint8_t> k, uint64_t tag, size_t& slot) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = (tag >> 32) & mask;; i = (i + 1) & mask) {
        const uint64_t s = table_[i];
        if (s == 0) {
            slot = i;
            return false;
        }
        if ((s & kTagMask) != tag) {
            continue;
        }
        const auto other = key(static_cast<uint32_t>(s) - 1);
        if (other.size() == k.size() &&
            (k.empty() || std::memcmp(other.data(), k.data(), k.size()) == 0)) {
            slot = i;
            return true;
        }
    }
}

// A slot holds the entry number + 1 (0 = empty) in its low half and the top half of the key's
// hash in its high half. That half also chooses the slot, so growing the table never reads keys,
// and most probes are settled without reading them either.
void SortKeyBuffer::growTable() {
    LargeArray<uint64_t> old = std::move(table_);
    table_ = LargeArray<uint64_t>(old.empty() ? 1024 : old.size() * 2);
    const size_t mask = table_.size() - 1;
    for (uint64_t slot : old) {
        if (slot != 0) {
            size_t i = (slot >> 32) & mask;
            while (table_[i] != 0) {
                i = (i + 1) & mask;
            }
            table_[i] = slot;
        }
    }
}

void SortKeyBuffer::reserveSlot() {
    if ((tableUsed_ + 1) * 2 > table_.size()) {
        if (table_.size() >= (size_t{1} << 32)) {
            throw JetError("index too large to check for repeated keys");
        }
        growTable();
        pending_.reset();
    }
}

bool SortKeyBuffer::findOrInsert(uint32_t index, uint64_t hash) {
    reserveSlot();
    const auto k = key(index);
    const uint64_t tag = hash & kTagMask;
    size_t slot = 0;
    if (pending_ && pending_->hash == hash && pending_->length == k.size()) {
        slot = pending_->slot;  // accepts() just found this key absent
    } else if (findKey(k, tag, slot)) {
        return false;
    }
    pending_.reset();
    table_[slot] = tag | (uint64_t{index} + 1);
    ++tableUsed_;
    return true;
}

bool SortKeyBuffer::add(const HashedKey& hk, IndexRowRef row, bool hasNull) {
    const auto key = hk.bytes();
    if (frozen_) {
        throw JetError("index entries added after they were sorted");
    }
    if (key.size() > 0xFFFF) {
        throw JetError(fmt::format("index key of {} bytes is too long", key.size()));
    }
    if (entries_.size() >= UINT32_MAX - 1) {
        throw JetError("index too large to build in memory");
    }
    const size_t savedUsed = keyBytes_.size();
    const uint32_t offset = store(key);
    entries_.push_back({offset, row.pointer(), static_cast<uint16_t>(key.size()), hasNull});
    const auto index = static_cast<uint32_t>(entries_.size() - 1);
    if (unique_ && !hasNull && !checkUnique(index, hk)) {
        entries_.pop_back();
        keyBytes_.truncate(savedUsed);
        return false;
    }
    withNull_ += hasNull ? 1 : 0;
    if (sorted_ && index > 0) {
        sorted_ = compareIndexEntries(key, row, this->key(index - 1), this->row(index - 1)) > 0;
    }
    return true;
}

void SortKeyBuffer::sort() {
    frozen_ = true;
    // The uniqueness table holds entry numbers, which sorting changes; duplicates are side by
    // side afterwards anyway.
    table_ = LargeArray<uint64_t>();
    tableUsed_ = 0;
    ascending_ = false;
    pending_.reset();
    if (sorted_) {
        return;
    }
    const LargeArray<Item> items = orderByKeyChunks();
    LargeArray<Entry> ordered;
    for (const Item& it : items) {
        ordered.push_back(entries_[it.entry]);
    }
    entries_ = std::move(ordered);
    sorted_ = true;
}

LargeArray<uint32_t> SortKeyBuffer::sortedOrder() const {
    LargeArray<uint32_t> order(entries_.size());
    if (sorted_) {
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<uint32_t>(i);
        }
        return order;
    }
    const LargeArray<Item> items = orderByKeyChunks();
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = items[i].entry;
    }
    return order;
}

bool SortKeyBuffer::holds(const HashedKey& hk) const {
    const auto k = hk.bytes();
    if (!unique_) {
        return false;  // only unique buffers can answer; callers ask only them
    }
    if (ascending_) {
        // No table yet: the keys without nulls are in ascending order as stored.
        if (withNull_ == 0) {
            const auto at =
                std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) {
                    return std::ranges::lexicographical_compare(
                        std::span<const uint8_t>(keyBytes_.data() + e.offset, e.length), k);
                });
            return at != entries_.end() &&
                   std::ranges::equal(key(static_cast<uint32_t>(at - entries_.begin())), k);
        }
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].hasNull && std::ranges::equal(key(i), k)) {
                return true;
            }
        }
        return false;
    }
    if (table_.empty()) {
        return false;
    }
    size_t slot = 0;
    return findKey(k, hk.hash() & kTagMask, slot);
}

void SortKeyBuffer::clear() {
    keyBytes_.truncate(0);
    entries_.truncate(0);
    table_ = LargeArray<uint64_t>();
    tableUsed_ = 0;
    withNull_ = 0;
    sorted_ = true;
    frozen_ = false;
    ascending_ = true;
    lastKeyed_.reset();
    pending_.reset();
}

// Sixteen key bytes from `depth` on as two big-endian numbers, zero-padded past the key's end.
SortKeyBuffer::Chunk SortKeyBuffer::chunkAt(uint32_t entry, size_t depth) const {
    const auto k = key(entry);
    uint8_t bytes[kChunkBytes] = {};
    if (depth < k.size()) {
        std::memcpy(bytes, k.data() + depth, std::min<size_t>(k.size() - depth, kChunkBytes));
    }
    Chunk c;
    for (size_t i = 0; i < 8; ++i) {
        c.hi = (c.hi << 8) | bytes[i];
        c.lo = (c.lo << 8) | bytes[8 + i];
    }
    return c;
}

// Most-significant-chunk-first sort: items are ordered by sixteen key bytes at a time, and only
// runs that tie go on to the next sixteen. Comparisons are then of integers held next to each
// other rather than of key bytes scattered over memory, and keys that share a long start (a
// domain, a common word) cost no more than keys that do not.
LargeArray<SortKeyBuffer::Item> SortKeyBuffer::orderByKeyChunks() const {
    LargeArray<Item> items(entries_.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].entry = static_cast<uint32_t>(i);
    }
    struct Range {
        size_t begin, end, depth;
    };
    std::vector<Range> todo{{0, items.size(), 0}};
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        // A key that ends within these bytes is a prefix of every other key of its run (the
        // padding matches them), so it sorts first, by length, then by row.
        const auto ends = [&](const Item& it) {
            return entries_[it.entry].length <= r.depth + kChunkBytes;
        };
        bool allEqual = true;
        for (size_t i = r.begin; i < r.end; ++i) {
            if (i + kPrefetchAhead < r.end) {
                __builtin_prefetch(keyBytes_.data() +
                                   entries_[items[i + kPrefetchAhead].entry].offset + r.depth);
            }
            items[i].chunk = chunkAt(items[i].entry, r.depth);
            allEqual = allEqual && items[i].chunk == items[r.begin].chunk;
        }
        if (!allEqual) {
            std::sort(items.begin() + static_cast<ptrdiff_t>(r.begin),
                      items.begin() + static_cast<ptrdiff_t>(r.end),
                      [](const Item& a, const Item& b) { return a.chunk < b.chunk; });
        }
        for (size_t i = r.begin; i < r.end;) {
            size_t j = i + 1;
            while (j < r.end && items[j].chunk == items[i].chunk) {
                ++j;
            }
            if (j - i > 1) {
                const auto first = items.begin() + static_cast<ptrdiff_t>(i);
                const auto last = items.begin() + static_cast<ptrdiff_t>(j);
                const auto longer = std::stable_partition(first, last, ends);
                std::sort(first, longer, [this](const Item& a, const Item& b) {
                    const Entry& ea = entries_[a.entry];
                    const Entry& eb = entries_[b.entry];
                    return ea.length != eb.length ? ea.length < eb.length : ea.row < eb.row;
                });
                const auto from = static_cast<size_t>(longer - items.begin());
                if (j - from > 1) {
                    todo.push_back({from, j, r.depth + kChunkBytes});
                }
            }
            i = j;
        }
    }
    return items;
}

size_t SortKeyBuffer::distinctKeys() const {
    if (unique_ && withNull_ == 0) {
        return entries_.size();  // add() let no key in twice
    }
    size_t n = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i == 0 || !std::ranges::equal(key(i), key(i - 1))) {
            ++n;
        }
    }
    return n;
}

void SortKeyBuffer::feed(IndexTreeBuilder& builder) {
    sort();
    // Sorted entries point all over the key bytes: ask for the keys a little ahead.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i + kPrefetchAhead < entries_.size()) {
            __builtin_prefetch(keyBytes_.data() + entries_[i + kPrefetchAhead].offset);
        }
        builder.add(key(i), row(i));
    }
}

size_t SortKeyBuffer::usedBytes() const {
    return keyBytes_.size() + entries_.size() * sizeof(Entry) + table_.size() * sizeof(uint64_t);
}

size_t SortKeyBuffer::memoryBytes() const {
    return keyBytes_.memoryBytes() + entries_.memoryBytes() + table_.memoryBytes();
}

}  // namespace velunder::jet
