#pragma once

// Little- and big-endian stores into a byte buffer, for the encoding side of the engine. The
// caller guarantees the room; every layout that uses these sizes its buffer first.

#include <cstdint>
#include <cstring>
#include <vector>

#include "jet/format/ByteOrder.h"

namespace velunder::jet {

inline void put8(uint8_t* p, uint8_t v) {
    p[0] = v;
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}
inline void putDouble(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put64(p, bits);
}
inline void putFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(p, bits);
}

// Appending forms, for variable-length structures (table definitions, property blobs).
inline void append8(std::vector<uint8_t>& b, uint8_t v) {
    b.push_back(v);
}
inline void append16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void append24(std::vector<uint8_t>& b, uint32_t v) {
    append16(b, uint16_t(v));
    b.push_back(uint8_t(v >> 16));
}
inline void append32(std::vector<uint8_t>& b, uint32_t v) {
    append16(b, uint16_t(v));
    append16(b, uint16_t(v >> 16));
}
inline void appendBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
    const auto* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
}

}  // namespace velunder::jet
