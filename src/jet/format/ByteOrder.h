#pragma once

// The engine's one home for turning numbers into bytes and back: little-endian, as the file
// stores its fields, and big-endian, as index keys and row pointers inside keys sort. Raw
// pointers, no bounds checks: data read from the file goes through ByteReader first; buffers
// being written are sized by their layout before anything is stored.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velunder::jet {

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t le64(const uint8_t* p) {
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

// A little-endian field of 1 to 4 bytes.
inline void putLe(uint8_t* p, uint32_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A big-endian field of 1 to 4 bytes.
inline uint32_t readBe(const uint8_t* p, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}
inline void appendBe(std::vector<uint8_t>& out, uint32_t v, size_t width) {
    for (size_t i = width; i-- > 0;) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

}  // namespace velunder::jet
