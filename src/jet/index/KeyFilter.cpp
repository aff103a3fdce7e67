#include "jet/index/KeyFilter.h"

#include <algorithm>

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

void KeyFilter::insert(uint64_t hash) {
    Block& b = blocks_[blockOf(hash)];
    const uint64_t bits = hash * 0x9E3779B97F4A7C15ull;
    for (unsigned i = 0; i < kBitsPerKey; ++i) {
        b.words[i & 7] |= uint64_t{1} << ((bits >> (6 * i)) & 63);
    }
}

bool KeyFilter::mayContain(uint64_t hash) const {
    if (blocks_.empty()) {
        return false;
    }
    const Block& b = blocks_[blockOf(hash)];
    const uint64_t bits = hash * 0x9E3779B97F4A7C15ull;
    for (unsigned i = 0; i < kBitsPerKey; ++i) {
        if ((b.words[i & 7] & (uint64_t{1} << ((bits >> (6 * i)) & 63))) == 0) {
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
