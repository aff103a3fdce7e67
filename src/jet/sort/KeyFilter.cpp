#include "jet/sort/KeyFilter.h"

#include <algorithm>
#include <atomic>

namespace velunder::jet {
namespace {

// Bits set per key, spread over the eight words of its 64-byte block: at 16 filter bits a key
// about one key in a few hundred that was never put in still "may" be there.
constexpr unsigned kBitsPerKey = 10;

}  // namespace

KeyFilter::KeyFilter(size_t bytes) : blocks_(std::max<size_t>(bytes / sizeof(Block), 1)) {}

size_t KeyFilter::blockOf(uint64_t hash) const {
    // The high half picks the block (scaled, so any block count works); the low half the bits.
    return static_cast<size_t>(((hash >> 32) * blocks_.size()) >> 32);
}

// The bits of a key in each word of its block.
void KeyFilter::masksOf(uint64_t hash, uint64_t (&masks)[8]) {
    const uint64_t bits = hash * 0x9E3779B97F4A7C15ull;
    for (uint64_t& m : masks) {
        m = 0;
    }
    for (unsigned i = 0; i < kBitsPerKey; ++i) {
        masks[i & 7] |= uint64_t{1} << ((bits >> (6 * i)) & 63);
    }
}

// Words are read and written whole (relaxed atomics cost plain loads and stores here), so that
// one thread may put keys in while another asks; the asker then may miss only keys still being
// put in, which it must check some other way.
void KeyFilter::insert(uint64_t hash) {
    Block& b = blocks_[blockOf(hash)];
    uint64_t masks[8];
    masksOf(hash, masks);
    for (size_t w = 0; w < 8; ++w) {
        if (masks[w] != 0) {
            std::atomic_ref<uint64_t> word(b.words[w]);
            word.store(word.load(std::memory_order_relaxed) | masks[w], std::memory_order_relaxed);
        }
    }
}

bool KeyFilter::mayContain(uint64_t hash) const {
    if (blocks_.empty()) {
        return false;
    }
    Block& b = const_cast<Block&>(blocks_[blockOf(hash)]);  // atomic_ref wants a mutable word
    uint64_t masks[8];
    masksOf(hash, masks);
    for (size_t w = 0; w < 8; ++w) {
        const std::atomic_ref<uint64_t> word(b.words[w]);
        if ((word.load(std::memory_order_relaxed) & masks[w]) != masks[w]) {
            return false;
        }
    }
    return true;
}

void KeyFilter::prefetch(uint64_t hash) const {
    if (!blocks_.empty()) {
        __builtin_prefetch(&blocks_[blockOf(hash)]);
    }
}

}  // namespace velunder::jet
