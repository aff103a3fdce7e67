#pragma once

// Usage maps: which pages belong to a table, an index or a long-value column. A map is a row on
// a data page, either inline (a start page and a bitmap) or a reference map (a list of bitmap
// pages of type 5, each covering a fixed window of pages).
// Layout: docs/format.md#usage-maps

#include <cstdint>
#include <span>
#include <vector>

#include "jet/format/Format.h"
#include "jet/page/PageFile.h"

namespace velunder::jet {

constexpr uint8_t kUsageMapInline = 0x00;
constexpr uint8_t kUsageMapReference = 0x01;

struct UsageMap {
    uint8_t kind = kUsageMapInline;
    std::vector<uint32_t> pages;      // ascending, only pages that exist in the file
    uint32_t pagesBeyondEnd = 0;      // set bits naming pages past the end of the file
    uint32_t firstPageBeyondEnd = 0;  // the lowest of those, when there are any
};

// Reads the map a definition refers to by `raw` (row in the low byte, page above). Throws
// JetError naming the reference when the row or its bitmap pages are malformed.
UsageMap readUsageMap(const PageFile& file, const Format& format, uint32_t raw);

// The global map (page 1, row 0) has the same form, but a set bit there means the page is free.
constexpr uint32_t kGlobalMapRef = 1u << 8;

// The pages the global map marks free. Pages another engine gives back keep their place in the
// maps of the object that had them, with only the page type wiped; this tells such a page from
// one that lost its contents while still in use.
class FreePages {
  public:
    // Reads the global map; throws JetError when it is malformed.
    FreePages(const PageFile& file, const Format& format);
    bool isFree(uint32_t page) const;
    // A page the global map marks free whose type byte is wiped to 0: given back, holding nothing.
    bool isFreed(uint32_t page, std::span<const uint8_t> bytes) const {
        return !bytes.empty() && bytes[0] == 0 && isFree(page);
    }

  private:
    std::vector<uint32_t> free_;  // ascending
};

}  // namespace velunder::jet
