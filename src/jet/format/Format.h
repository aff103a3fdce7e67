#pragma once

// Where things sit on disk, per Jet version. The two versions share one layout idea and differ
// in field widths and offsets; every other part of the engine reads its offsets from here.

#include <cstddef>
#include <cstdint>

namespace velunder::jet {

enum class JetVersion : uint8_t { Jet3, Jet4 };

struct Format {
    JetVersion version;
    uint32_t pageSize;

    // Page 0: the masked region starts at 0x18.
    size_t headerMaskLength;  // bytes XOR-ed with the RC4 key stream
    size_t passwordLength;    // bytes of the password area at 0x42

    // Data pages.
    size_t dataRowCount;    // uint16 number of rows
    size_t dataFirstRow;    // first entry of the row-offset table
    size_t lvalChunkLimit;  // largest long-value piece a row can hold

    // Table definition, offsets into the concatenated definition.
    size_t tdefRowCount;
    size_t tdefAutoNumber;
    size_t tdefTableType;
    size_t tdefMaxColumns;
    size_t tdefVarColumns;
    size_t tdefColumns;
    size_t tdefLogicalIndexes;
    size_t tdefRealIndexes;
    size_t tdefOwnedMap;
    size_t tdefFreeMap;
    size_t tdefVariablePart;
    size_t realIndexCountBlock;  // per real index, before the column descriptors

    // Column descriptor.
    size_t columnSize;
    size_t colType;
    size_t colNumber;
    size_t colVarIndex;
    size_t colCodePage;  // Jet 3 only; 0 = none
    size_t colPrecision;
    size_t colScale;
    size_t colFlags;
    size_t colExtFlags;  // Jet 4 only; 0 = none
    size_t colFixedOffset;
    size_t colLength;

    // Names: length prefix of 1 byte (code-page text) or 2 bytes (UCS-2).
    size_t nameLengthSize;

    // Index blocks.
    size_t realIndexSize;
    size_t realIndexColumnsAt;  // where the 10 (column, order) slots start
    size_t realIndexFlagsAt;
    size_t logicalIndexSize;
    size_t logicalIndexNumberAt;

    // Row layout: width of the column count, offsets and variable count.
    size_t rowFieldSize;

    // Rows per data page are one byte in row pointers.
    static constexpr unsigned kMaxRowsPerPage = 255;

    static const Format& jet3();
    static const Format& jet4();
    static const Format& of(JetVersion v) { return v == JetVersion::Jet3 ? jet3() : jet4(); }
};

inline const Format& Format::jet3() {
    static const Format f{
        JetVersion::Jet3,
        2048,
        126,
        20,
        8,
        10,
        2048 - 10 - 2 - 4,
        12,
        16,
        20,
        21,
        23,
        25,
        27,
        31,
        35,
        39,
        43,
        8,
        18,
        0,
        1,
        3,
        11,
        11,
        12,
        13,
        0,
        14,
        16,
        1,
        39,
        0,
        38,
        20,
        0,
        1,
    };
    return f;
}

inline const Format& Format::jet4() {
    static const Format f{
        JetVersion::Jet4,
        4096,
        128,
        40,
        12,
        14,
        4096 - 14 - 2 - 4,
        16,
        20,
        40,
        41,
        43,
        45,
        47,
        51,
        55,
        59,
        63,
        12,
        25,
        0,
        5,
        7,
        0,
        11,
        12,
        15,
        16,
        21,
        23,
        2,
        52,
        4,
        46,
        28,
        4,
        2,
    };
    return f;
}

// Little-endian readers over a byte buffer; callers check bounds first.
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

// A row pointer as stored outside index keys: page in the upper 24 bits, row in the low byte.
struct RowPointer {
    uint32_t page = 0;
    uint8_t row = 0;
    static RowPointer fromRaw(uint32_t raw) { return {raw >> 8, static_cast<uint8_t>(raw & 0xFF)}; }
    bool operator==(const RowPointer&) const = default;
};

}  // namespace velunder::jet
