/*
 * Turns a usage map row into a list of page numbers and answers whether a page is free from the
 * global map. readUsageMap() finds the row through its raw reference, then hands each stretch of
 * bitmap, from the row itself or from separate bitmap pages, to addBits() with the page its first
 * bit stands for. Set bits past the end of the file are counted, not listed, so they are no error
 * here. FreePages keeps the resulting list for lookups.
 */
#include "jet/page/UsageMap.h"

#include <algorithm>
#include <string>

#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"

namespace velunder::jet {

namespace {

void addBits(const uint8_t* bits, size_t bytes, uint64_t firstPage, uint32_t pageCount,
             UsageMap& m) {
    for (size_t i = 0; i < bytes; ++i) {
        uint8_t b = bits[i];
        while (b) {
            // Takes the lowest set bit first, which keeps the pages ascending. In byte 1 of a
            // bitmap starting at page 800, the value 0x14 has bits 2 and 4 set and gives pages 810
            // and 812.
            int bit = __builtin_ctz(b);
            b = static_cast<uint8_t>(b & (b - 1));
            uint64_t page = firstPage + i * 8 + static_cast<unsigned>(bit);
            if (page < pageCount) {
                m.pages.push_back(static_cast<uint32_t>(page));
            } else {
                // The count is tested first because firstPageBeyondEnd starts at 0, which no page
                // could be below.
                if (m.pagesBeyondEnd == 0 || page < m.firstPageBeyondEnd) {
                    m.firstPageBeyondEnd = static_cast<uint32_t>(std::min<uint64_t>(page, ~0u));
                }
                ++m.pagesBeyondEnd;
            }
        }
    }
}

}  // namespace

UsageMap readUsageMap(const PageFile& file, const Format& f, uint32_t raw) {
    RowPointer where = RowPointer::fromRaw(raw);
    std::string what =
        "usage map at page " + std::to_string(where.page) + " row " + std::to_string(where.row);
    std::vector<uint8_t> page;
    file.readPage(where.page, page);
    if (page[0] != kPageTypeData) {
        throw JetError(what + ": the page is not a data page (type " + std::to_string(page[0]) +
                       ")");
    }
    RowSlot slot = dataPageRow(f, page, where.page, where.row);
    // At least one byte must be there for the kind read below.
    if (slot.deleted || slot.length() < 1) {
        throw JetError(what + ": the row is deleted or empty");
    }
    const uint8_t* row = page.data() + slot.start;
    size_t len = slot.length();
    UsageMap m;
    m.kind = row[0];
    uint32_t pageCount = file.pageCount();
    if (m.kind == kUsageMapInline) {
        if (len < 5) {
            throw JetError(what + ": an inline map needs at least 5 bytes, the row has " +
                           std::to_string(len));
        }
        // The bitmap follows the kind byte and the four-byte start page; a row of exactly 5 bytes
        // is an empty map.
        addBits(row + 5, len - 5, le32(row + 1), pageCount, m);
    } else if (m.kind == kUsageMapReference) {
        // With 4096-byte pages this is 4092 * 8 = 32736 pages, so slot 1 covers pages 32736 to
        // 65471.
        uint64_t perPage = static_cast<uint64_t>(f.pageSize - 4) * 8;
        std::vector<uint8_t> bitmap;
        // Only the slots whose window starts inside the file can name a page of it. Access turns
        // an inline map into this kind without clearing the rest of the row, so the slots past
        // those hold bytes of the old bitmap, not page numbers.
        for (size_t k = 0; 1 + 4 * (k + 1) <= len && k * perPage < pageCount; ++k) {
            uint32_t mapPage = le32(row + 1 + 4 * k);
            // An empty slot: no page of its window is in the map, and later slots may still be
            // filled.
            if (mapPage == 0) {
                continue;
            }
            if (mapPage >= pageCount) {
                throw JetError(what + ": bitmap page " + std::to_string(mapPage) + " (slot " +
                               std::to_string(k) + ") is past the end of the file (" +
                               std::to_string(pageCount) + " pages)");
            }
            file.readPage(mapPage, bitmap);
            if (bitmap[0] != kPageTypeUsageBitmap) {
                throw JetError(what + ": page " + std::to_string(mapPage) +
                               " should be a usage bitmap (type 5) but has type " +
                               std::to_string(bitmap[0]));
            }
            addBits(bitmap.data() + 4, f.pageSize - 4, k * perPage, pageCount, m);
        }
    } else {
        throw JetError(what + ": unknown map kind " + std::to_string(m.kind));
    }
    return m;
}

FreePages::FreePages(const PageFile& file, const Format& format)
    : free_(readUsageMap(file, format, kGlobalMapRef).pages) {
    std::sort(free_.begin(), free_.end());
}

// A page past the end of the file is never free here, as the list holds existing pages only.
bool FreePages::isFree(uint32_t page) const {
    return std::binary_search(free_.begin(), free_.end(), page);
}

}  // namespace velunder::jet
