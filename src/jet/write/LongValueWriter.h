#pragma once

// The encoding side of long values (Memo / OLE): builds the 12-byte reference a row holds and
// stores values that do not stay in the row on the LVAL pages of their column, as one LVAL row or
// as a chain of rows each pointing at the next.
// Layout: docs/format.md#long-values

#include <cstdint>
#include <vector>

#include "jet/page/DataPageBuilder.h"
#include "jet/page/PageSink.h"

namespace velunder::jet {

inline constexpr size_t kLongValueHeaderSize = 12;
// Values up to this length stay in the row when the row has room.
inline constexpr size_t kInlineLongValueLimit = 64;

// Row part of a value kept in the row: the header followed by the data.
void encodeInlineLongValue(const std::vector<uint8_t>& data, std::vector<uint8_t>& out);

class LongValueWriter {
  public:
    LongValueWriter(PageSink& sink);

    // Upper bound of the new pages storing `bytes` takes.
    uint32_t pagesNeeded(size_t bytes) const;
    // Stores `data` on this column's LVAL pages; `out` becomes the 12-byte row part.
    void store(const std::vector<uint8_t>& data, std::vector<uint8_t>& out);
    // Writes the page being filled.
    void finish();

    // Every LVAL page of the column, in allocation order; and those with room left.
    const std::vector<uint32_t>& pages() const { return pages_; }
    std::vector<uint32_t> pagesWithRoom() const;

  private:
    void newPage(uint32_t page);
    void flushPage();

    PageSink& sink_;
    const Format& format_;
    DataPageBuilder page_;
    bool open_ = false;
    size_t lastPageRoom_ = 0;
    std::vector<uint32_t> pages_;
};

}  // namespace velunder::jet
