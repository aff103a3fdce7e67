#pragma once

// The 64-bit hash of an index key's bytes, shared by the uniqueness table of the in-memory
// buffer and the filter in front of the keys that went to disk; and a key that carries its hash,
// worked out once when first asked for, however many of those look the key up.

#include <cstdint>
#include <cstring>
#include <span>

namespace velunder::jet {

inline uint64_t hashKey(std::span<const uint8_t> key) {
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

class HashedKey {
  public:
    // The bytes must outlive this.
    explicit HashedKey(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::span<const uint8_t> bytes() const { return bytes_; }
    uint64_t hash() const {
        if (!known_) {
            hash_ = hashKey(bytes_);
            known_ = true;
        }
        return hash_;
    }

  private:
    std::span<const uint8_t> bytes_;
    mutable uint64_t hash_ = 0;
    mutable bool known_ = false;
};

}  // namespace velunder::jet
