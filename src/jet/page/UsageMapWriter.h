#pragma once

// The encoding side of usage maps: the map rows that list a table's, an index's or a long-value
// column's pages, and the global map of free pages on page 1. A map whose pages fit one window
// is written inline (type 0: start page and bitmap); a larger one as a reference map (type 1:
// numbers of 0x05 bitmap pages, each covering a fixed range of the file).
// Layout: docs/format.md#usage-maps

#include <cstdint>
#include <vector>

#include "jet/page/PageSink.h"

namespace velunder::jet {

// Where a map row lives: the row number and the page of the data page holding it.
struct MapRef {
    uint8_t row = 0;
    uint32_t page = 0;
};

class UsageMapWriter {
  public:
    explicit UsageMapWriter(PageSink& sink) : sink_(sink), format_(sink.format()) {}

    // Bitmap pages a reference map of `pages` would need (0 when it fits inline).
    uint32_t bitmapPagesNeeded(const std::vector<uint32_t>& pages) const;

    // The row of a map listing `pages` (ascending). A reference map allocates and writes its
    // bitmap pages.
    std::vector<uint8_t> mapRow(const std::vector<uint32_t>& pages);

    // The global map for a file whose pages below `usedPages` are all in use and which is to
    // have nothing after them: set bits mean free. Allocates its bitmap pages when the file is
    // too large for an inline row of at most `maxInlineBitmap` bytes, so call it last.
    std::vector<uint8_t> globalMapRow(size_t maxInlineBitmap);

  private:
    bool fitsInline(const std::vector<uint32_t>& pages, uint32_t& start) const;
    void writeBitmapPage(uint32_t page, const std::vector<uint8_t>& bits);

    PageSink& sink_;
    const Format& format_;
};

}  // namespace velunder::jet
