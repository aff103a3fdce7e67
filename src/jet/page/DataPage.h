#pragma once

// Layout of a data page (type 1): table rows, long-value (LVAL) rows and usage-map rows all
// live on pages of this shape. Rows are packed from the page end downwards; the offset table
// after the header gives each row's start and its deleted/overflow flags.
// Layout: docs/format.md#data-pages

#include <cstdint>
#include <span>
#include <string>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

constexpr uint16_t kRowDeleted = 0x8000;
constexpr uint16_t kRowOverflow = 0x4000;
constexpr uint16_t kRowOffsetMask = 0x1FFF;

struct RowSlot {
    uint16_t start = 0;
    uint16_t end = 0;  // one past the last byte
    bool deleted = false;
    bool overflow = false;
    size_t length() const { return end - start; }
};

inline uint32_t dataPageOwner(std::span<const uint8_t> page) {
    return le32(page.data() + 4);
}

// What a page holds, for messages that say why it is not the page a map or pointer expected.
inline std::string describePage(std::span<const uint8_t> page) {
    if (page.size() < 8) {
        return "a page too short to read";
    }
    const uint32_t owner = le32(page.data() + 4);
    switch (page[0]) {
        case 0x00:
            for (uint8_t b : page) {
                if (b != 0) {
                    return "a page of type 0 (not in use)";
                }
            }
            return "a page of zeros";
        case kPageTypeData:
            if (owner == kLvalOwner) {
                return "a long-value page";
            }
            return owner == 0 ? "a data page of no table"
                              : "a data page of the table defined at page " + std::to_string(owner);
        case kPageTypeTableDef:
            return "a table definition page";
        case kPageTypeIndexNode:
        case kPageTypeIndexLeaf:
            return "an index page of the table defined at page " + std::to_string(owner);
        case kPageTypeUsageBitmap:
            return "a usage bitmap page";
        default:
            return "a page of type " + std::to_string(page[0]);
    }
}

inline unsigned dataPageRowCount(const Format& f, std::span<const uint8_t> page) {
    return le16(page.data() + f.dataPage.rowCountAt);
}

// Row `row` of a data page. Throws JetError naming the page when the offsets of a live row do
// not describe a span inside the page's row area.
inline RowSlot dataPageRow(const Format& f, std::span<const uint8_t> page, uint32_t pageNo,
                           unsigned row) {
    unsigned count = dataPageRowCount(f, page);
    size_t tableEnd = f.dataPage.firstRowAt + 2 * static_cast<size_t>(count);
    if (row >= count || tableEnd > page.size()) {
        throw JetError(JetErrorKind::Damaged,
                       "page " + std::to_string(pageNo) + " has no row " + std::to_string(row) +
                           " (it holds " + std::to_string(count) + ")",
                       pageNo);
    }
    uint16_t raw = le16(page.data() + f.dataPage.firstRowAt + 2 * row);
    RowSlot s;
    s.deleted = raw & kRowDeleted;
    s.overflow = raw & kRowOverflow;
    s.start = raw & kRowOffsetMask;
    if (row == 0) {
        s.end = static_cast<uint16_t>(page.size());
    } else {
        s.end = le16(page.data() + f.dataPage.firstRowAt + 2 * (row - 1)) & kRowOffsetMask;
    }
    if (s.start < tableEnd || s.end > page.size() || s.start > s.end) {
        if (s.deleted) {
            s.start = s.end = 0;  // a deleted slot's offsets may be stale; its bytes are never read
            return s;
        }
        throw JetError(JetErrorKind::Damaged,
                       "page " + std::to_string(pageNo) + ", row " + std::to_string(row) +
                           ": offsets " + std::to_string(s.start) + ".." + std::to_string(s.end) +
                           " lie outside the row area",
                       pageNo);
    }
    return s;
}

}  // namespace velunder::jet
