#pragma once

// Usage maps: which pages belong to a table, an index or a long-value column. A map is a row on
// a data page, either inline (a start page and a bitmap) or a reference map (a list of bitmap
// pages of type 5, each covering a fixed window of pages).

#include <cstdint>
#include <vector>

#include "jet/format/Format.h"
#include "jet/page/PageFile.h"

namespace velunder::jet {

constexpr uint8_t kUsageMapInline = 0x00;
constexpr uint8_t kUsageMapReference = 0x01;

struct UsageMap {
    uint8_t kind = kUsageMapInline;
    std::vector<uint32_t> pages;  // ascending, only pages that exist in the file
    uint32_t pagesBeyondEnd = 0;  // set bits naming pages past the end of the file
};

// Reads the map a definition refers to by `raw` (row in the low byte, page above). Throws
// JetError naming the reference when the row or its bitmap pages are malformed.
UsageMap readUsageMap(const PageFile& file, const Format& format, uint32_t raw);

}  // namespace velunder::jet
