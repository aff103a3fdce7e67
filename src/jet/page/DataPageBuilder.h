#pragma once

// Fills one data page with rows: the page header (type, free bytes, owner, row count), the row
// offset table growing from the front and the rows packed from the end of the page downwards.
// Used for table rows, long-value (LVAL) rows and usage-map rows alike.
// Layout: docs/format.md#data-pages

#include <cstdint>
#include <vector>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"

namespace velunder::jet {

class DataPageBuilder {
  public:
    DataPageBuilder(const Format& format, uint32_t owner);

    // Starts an empty page with number `page`.
    void reset(uint32_t page);
    uint32_t page() const { return page_; }
    bool empty() const { return rows_ == 0; }
    unsigned rows() const { return rows_; }
    // Room left for row bytes once a new row's offset entry is taken off; 0 when the page has
    // its 255 rows.
    size_t room() const;
    bool fits(size_t rowBytes) const { return rowBytes <= room(); }
    // Adds a row of `rowBytes` bytes and returns where to write it; the row number is rows() - 1.
    uint8_t* add(size_t rowBytes);
    size_t freeBytes() const { return free_; }
    const uint8_t* data() const { return bytes_.data(); }

  private:
    const Format& format_;
    std::vector<uint8_t> bytes_;
    uint32_t page_ = 0;
    unsigned rows_ = 0;
    size_t end_ = 0;  // start of the lowest row
    size_t free_ = 0;
};

}  // namespace velunder::jet
