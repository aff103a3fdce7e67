#pragma once

// Sizes and offsets that differ between Jet 3 and Jet 4, as the writing side needs them. One
// instance per version; every encoder takes it instead of testing the version itself.

#include <cstdint>

#include "jet/format/Format.h"

namespace velunder::jet {

struct WriteFormat {
    JetVersion version;
    bool jet4;
    uint32_t pageSize;
    uint32_t maxPages;  // the file-size limit: 1 GiB (Jet 3) / 2 GiB (Jet 4)

    // Data pages.
    uint32_t dataHeaderSize;  // bytes before the row offset table
    uint32_t dataRowCountOffset;

    // Rows.
    uint32_t maxRowSize;        // bytes, long values kept out of the row
    uint32_t maxLvalSingleRow;  // longest value held by one LVAL row
    uint32_t textBytesPerChar;  // in descriptor lengths
    uint32_t maxColumns = 255;

    // Usage maps.
    uint32_t inlineMapBytes;     // bitmap bytes of a standard inline map row
    uint32_t referenceMapSlots;  // page slots of a reference map row
    uint32_t pagesPerMapPage;    // pages covered by one 0x05 bitmap page

    // Table definition.
    uint32_t tdefHeaderSize;  // up to the start of the variable part
    uint32_t tdefRealIndexCountSize;
    uint32_t tdefColumnSize;
    uint32_t tdefRealIndexSize;
    uint32_t tdefLogicalIndexSize;

    // Index pages.
    uint32_t indexFirstEntryOffset;

    static const WriteFormat& of(JetVersion v);
};

inline constexpr WriteFormat kWriteFormatJet4{JetVersion::Jet4,
                                              true,
                                              4096,
                                              524288,  // 2 GiB
                                              14,
                                              12,
                                              4060,
                                              4076,
                                              2,
                                              255,
                                              64,
                                              17,
                                              (4096 - 4) * 8,
                                              63,
                                              12,
                                              25,
                                              52,
                                              28,
                                              480};

inline constexpr WriteFormat kWriteFormatJet3{JetVersion::Jet3,
                                              false,
                                              2048,
                                              524288,  // 1 GiB
                                              10,
                                              8,
                                              2012,
                                              2032,
                                              1,
                                              255,
                                              128,
                                              33,
                                              (2048 - 4) * 8,
                                              43,
                                              8,
                                              18,
                                              39,
                                              20,
                                              248};

inline const WriteFormat& WriteFormat::of(JetVersion v) {
    return v == JetVersion::Jet4 ? kWriteFormatJet4 : kWriteFormatJet3;
}

}  // namespace velunder::jet
