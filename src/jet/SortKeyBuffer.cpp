/*
 * Collects index entries in memory, sorts them and hands them to an IndexTreeBuilder. Key bytes
 * lie in large blocks, while small entries hold their offset, length, row and null flag, so
 * sorting moves entries and not keys. For a unique index, add() refuses a repeated key, first by
 * comparing with the last key while they ascend, then through a hash table of entry numbers.
 * sort() freezes the buffer and drops that table; feed() calls it itself, and adding afterwards
 * throws.
 */
#include "jet/SortKeyBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "jet/JetError.h"

namespace velunder::jet {
namespace {

uint64_t hashKey(std::span<const uint8_t> key) {
    // The length is mixed in because the tail alone cannot tell leading zero bytes apart: keys of
    // one and of two zero bytes both have tail 0.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, key.data() + i, 8);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    for (; i < key.size(); ++i) {
        tail = (tail << 8) | key[i];
    }
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

}  // namespace

SortKeyBuffer::SortKeyBuffer(bool unique) : unique_(unique) {}
SortKeyBuffer::~SortKeyBuffer() = default;
SortKeyBuffer::SortKeyBuffer(SortKeyBuffer&&) noexcept = default;
SortKeyBuffer& SortKeyBuffer::operator=(SortKeyBuffer&&) noexcept = default;

uint32_t SortKeyBuffer::store(std::span<const uint8_t> key) {
    if (key.size() > kBlockSize) {
        throw JetError(fmt::format("index key of {} bytes is too long", key.size()));
    }
    // A key is never split over two blocks, so it can be read as one span; the rest of the old
    // block stays unused.
    if (kBlockSize - blockUsed_ < key.size()) {
        // An offset has 32 bits: the low kBlockBits give the place in the block and the others the
        // block number, which must fit.
        if (blocks_.size() >= (size_t{1} << (32 - kBlockBits))) {
            throw JetError("index too large to build in memory (4 GB of keys)");
        }
        blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockSize));
        blockUsed_ = 0;
    }
    const auto offset = static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) | blockUsed_);
    if (!key.empty()) {
        std::memcpy(blocks_.back().get() + blockUsed_, key.data(), key.size());
    }
    blockUsed_ += static_cast<uint32_t>(key.size());
    return offset;
}

bool SortKeyBuffer::checkUnique(uint32_t index) {
    // While keys come in strictly ascending order (an autonumber key, say) each is new: no
    // lookup needed. The first one out of order fills the table with all keys so far.
    if (ascending_) {
        // lastKeyed_ skips entries with a null. A key above it is above all keyed ones before it;
        // with 1, 2, 3 stored, another 2 fails here, the table is filled from the first three, and
        // the lookup finds the repeat.
        if (!lastKeyed_ || std::ranges::lexicographical_compare(key(*lastKeyed_), key(index))) {
            lastKeyed_ = index;
            return true;
        }
        leaveAscending(index);
    }
    return findOrInsert(index);
}

// Enters the first `count` entries into the table, for good: ascending mode does not come back.
// The results are ignored, as the keys were found distinct on arrival. Entries with a null stay
// out and so never count as repeats.
void SortKeyBuffer::leaveAscending(uint32_t count) {
    ascending_ = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!entries_[i].hasNull) {
            findOrInsert(i);
        }
    }
}

// Tells whether a key would be a repeat without storing it, though it may fill the table on the
// way. True is no promise that add() succeeds: a frozen buffer answers true, but add() throws.
bool SortKeyBuffer::accepts(std::span<const uint8_t> k, bool hasNull) {
    if (!unique_ || hasNull || frozen_) {
        return true;
    }
    if (ascending_) {
        if (!lastKeyed_ || std::ranges::lexicographical_compare(key(*lastKeyed_), k)) {
            return true;
        }
        leaveAscending(static_cast<uint32_t>(entries_.size()));
    }
    // findKey needs at least one slot, as the mask of an empty table would be all ones.
    if (table_.empty()) {
        return true;
    }
    size_t slot = 0;
    return !findKey(k, hashKey(k) & 0xFFFFFFFF00000000ull, slot);
}

// True when an entry with these key bytes is in the table; otherwise `slot` is the free slot
// where it would go.
bool SortKeyBuffer::findKey(std::span<const uint8_t> k, uint64_t tag, size_t& slot) const {
    // The table size is a power of two (1024, then doubled), so the mask replaces a modulo. The
    // loop ends because findOrInsert keeps at least half the slots free.
    const size_t mask = table_.size() - 1;
    for (size_t i = (tag >> 32) & mask;; i = (i + 1) & mask) {
        const uint64_t s = table_[i];
        if (s == 0) {
            slot = i;
            return false;
        }
        if ((s & 0xFFFFFFFF00000000ull) != tag) {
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
    std::vector<uint64_t> old = std::move(table_);
    table_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const size_t mask = table_.size() - 1;
    for (uint64_t slot : old) {
        if (slot != 0) {
            // The keys in the table are distinct already, so only a free slot has to be found.
            size_t i = (slot >> 32) & mask;
            while (table_[i] != 0) {
                i = (i + 1) & mask;
            }
            table_[i] = slot;
        }
    }
}

bool SortKeyBuffer::findOrInsert(uint32_t index) {
    // Grows before the lookup, so that the slot findKey returns stays valid: 512 keys fit in 1024
    // slots, and the next one doubles the table.
    if ((tableUsed_ + 1) * 2 > table_.size()) {
        // Only 32 bits of the hash choose a slot, so a larger table could not be addressed.
        if (table_.size() >= (size_t{1} << 32)) {
            throw JetError("index too large to check for repeated keys");
        }
        growTable();
    }
    const auto k = key(index);
    const uint64_t tag = hashKey(k) & 0xFFFFFFFF00000000ull;
    size_t slot = 0;
    if (findKey(k, tag, slot)) {
        return false;
    }
    table_[slot] = tag | (uint64_t{index} + 1);
    ++tableUsed_;
    return true;
}

bool SortKeyBuffer::add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull) {
    if (frozen_) {
        throw JetError("index entries added after they were sorted");
    }
    // The entry keeps the length in 16 bits.
    if (key.size() > 0xFFFF) {
        throw JetError(fmt::format("index key of {} bytes is too long", key.size()));
    }
    // Keeps the entry number + 1 within the 32 bits a table slot has for it.
    if (entries_.size() >= UINT32_MAX - 1) {
        throw JetError("index too large to build in memory");
    }
    // Remembered so that a refused key can be taken back, including a block opened just for it.
    const uint32_t savedUsed = blockUsed_;
    const size_t savedBlocks = blocks_.size();
    const uint32_t offset = store(key);
    entries_.push_back({offset, row.pointer(), static_cast<uint16_t>(key.size()), hasNull});
    const auto index = static_cast<uint32_t>(entries_.size() - 1);
    if (unique_ && !hasNull && !checkUnique(index)) {
        entries_.pop_back();
        if (blocks_.size() != savedBlocks) {
            blocks_.pop_back();
        }
        blockUsed_ = savedUsed;
        return false;
    }
    if (sorted_ && index > 0) {
        // Compares with the row as tie-breaker, so equal keys in ascending row order still count
        // as sorted and sort() has nothing to move.
        sorted_ = compareIndexEntries(key, row, this->key(index - 1), this->row(index - 1)) > 0;
    }
    return true;
}

void SortKeyBuffer::sort() {
    frozen_ = true;
    // The uniqueness table holds entry numbers, which sorting changes; duplicates are side by
    // side afterwards anyway.
    std::vector<uint64_t>().swap(table_);
    tableUsed_ = 0;
    ascending_ = false;
    if (sorted_) {
        return;
    }
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
        const uint8_t* pa = blocks_[a.offset >> kBlockBits].get() + (a.offset & kBlockMask);
        const uint8_t* pb = blocks_[b.offset >> kBlockBits].get() + (b.offset & kBlockMask);
        // Bytes compare as unsigned, and a key that is the beginning of another comes first: {1}
        // before {1, 2}.
        const int c = std::memcmp(pa, pb, std::min(a.length, b.length));
        if (c != 0) {
            return c < 0;
        }
        if (a.length != b.length) {
            return a.length < b.length;
        }
        return a.row < b.row;  // page << 8 | row orders as (page, row)
    });
    sorted_ = true;
}

// Compares neighbours only, so the count is right only once equal keys are adjacent: 5, 7, 5
// counts as 3 before sort() and as 2 after it.
size_t SortKeyBuffer::distinctKeys() const {
    size_t n = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i == 0 || !std::ranges::equal(key(i), key(i - 1))) {
            ++n;
        }
    }
    return n;
}

// The builder gets the entries in ascending order of key, then row; the buffer keeps its contents.
void SortKeyBuffer::feed(IndexTreeBuilder& builder) {
    sort();
    for (size_t i = 0; i < entries_.size(); ++i) {
        builder.add(key(i), row(i));
    }
}

// Counts what is allocated, not what is used: whole blocks and vector capacities. After sort() the
// table adds nothing.
size_t SortKeyBuffer::memoryBytes() const {
    return blocks_.size() * size_t{kBlockSize} + entries_.capacity() * sizeof(Entry) +
           table_.capacity() * sizeof(uint64_t);
}

}  // namespace velunder::jet
