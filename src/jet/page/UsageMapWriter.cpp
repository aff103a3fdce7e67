/*
 * Encodes page lists as usage map rows, choosing the inline form when the pages fit its window and
 * otherwise writing bitmap pages through the sink. mapRow() starts from clear bits and sets the
 * listed pages; globalMapRow() starts from set bits and clears the pages in use. Both allocate
 * from the same sink whose page count the global map records, so a page allocated after
 * globalMapRow() would be marked free.
 */
#include "jet/page/UsageMapWriter.h"

#include <algorithm>
#include <cstring>

#include "jet/format/ByteWriter.h"
#include "jet/format/Flags.h"

namespace velunder::jet {

namespace {
constexpr uint8_t kInlineMap = 0x00;
constexpr uint8_t kReferenceMap = 0x01;
constexpr size_t kBitmapPageHeader = 4;
}  // namespace

bool UsageMapWriter::fitsInline(const std::vector<uint32_t>& pages, uint32_t& start) const {
    const uint32_t span = format_.usageMap.inlineBytes * 8;
    if (pages.empty() || pages.back() < span) {
        start = 0;
        return true;
    }
    // The window starts at a multiple of 8, which can cost up to 7 pages of reach. With 64 inline
    // bytes (512 pages), pages 1003 to 1500 start at 1000 and fit, but 1003 to 1512 do not.
    start = pages.front() & ~7u;
    return pages.back() - start < span;
}

uint32_t UsageMapWriter::bitmapPagesNeeded(const std::vector<uint32_t>& pages) const {
    uint32_t start;
    if (fitsInline(pages, start)) {
        return 0;
    }
    uint32_t n = 0;
    uint32_t lastSlot = UINT32_MAX;
    for (uint32_t p : pages) {
        uint32_t slot = p / format_.usageMap.pagesPerMapPage;
        // Counts changes of slot, which equals the number of slots used only because the pages
        // ascend. mapRow() allocates one bitmap page for each of these.
        if (slot != lastSlot) {
            ++n;
            lastSlot = slot;
        }
    }
    return n;
}

void UsageMapWriter::writeBitmapPage(uint32_t page, const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> buf(format_.pageSize, 0);
    buf[0] = kPageTypeUsageBitmap;
    buf[1] = 0x01;
    std::memcpy(buf.data() + kBitmapPageHeader, bits.data(),
                std::min(bits.size(), buf.size() - kBitmapPageHeader));
    sink_.write(page, buf.data());
}

std::vector<uint8_t> UsageMapWriter::mapRow(const std::vector<uint32_t>& pages) {
    uint32_t start;
    if (fitsInline(pages, start)) {
        std::vector<uint8_t> row(1 + 4 + format_.usageMap.inlineBytes, 0);
        row[0] = kInlineMap;
        put32(row.data() + 1, start);
        for (uint32_t p : pages) {
            uint32_t bit = p - start;
            row[5 + bit / 8] = uint8_t(row[5 + bit / 8] | (1u << (bit % 8)));
        }
        return row;
    }
    std::vector<uint8_t> row(1 + 4 * size_t(format_.usageMap.referenceSlots), 0);
    row[0] = kReferenceMap;
    const uint32_t per = format_.usageMap.pagesPerMapPage;
    size_t i = 0;
    while (i < pages.size()) {
        uint32_t slot = pages[i] / per;
        std::vector<uint8_t> bits((format_.pageSize - kBitmapPageHeader), 0);
        // Takes all the pages of one window, so each bitmap page is written once. With 32736 pages
        // to a window, page 40000 is in slot 1 as bit 7264, which is bit 0 of byte 908.
        for (; i < pages.size() && pages[i] / per == slot; ++i) {
            uint32_t bit = pages[i] - slot * per;
            bits[bit / 8] = uint8_t(bits[bit / 8] | (1u << (bit % 8)));
        }
        uint32_t bitmapPage = sink_.allocate();
        writeBitmapPage(bitmapPage, bits);
        // Windows without pages are skipped, and their slots stay 0.
        put32(row.data() + 1 + 4 * slot, bitmapPage);
    }
    return row;
}

std::vector<uint8_t> UsageMapWriter::globalMapRow(size_t maxInlineBitmap) {
    // Rounds the bitmap up to whole groups of 8 bytes: 1000 pages need 128 bytes, whose last 24
    // bits stay set as free.
    size_t bitmapBytes =
        std::max<size_t>(format_.usageMap.inlineBytes, (sink_.pageCount() + 63) / 64 * 8);
    if (bitmapBytes <= maxInlineBitmap) {
        const uint32_t used = sink_.pageCount();
        std::vector<uint8_t> row(1 + 4 + bitmapBytes, 0xFF);
        row[0] = kInlineMap;
        put32(row.data() + 1, 0);
        for (uint32_t p = 0; p < used; ++p) {
            row[5 + p / 8] = uint8_t(row[5 + p / 8] & ~(1u << (p % 8)));
        }
        return row;
    }
    // Reference form: the bitmap pages are pages of the file too, so allocate them first.
    const uint32_t per = format_.usageMap.pagesPerMapPage;
    std::vector<uint32_t> bitmapPages;
    // Each allocation raises the count being tested. At 32736 pages to a window, a file of exactly
    // 32736 pages gets one bitmap page, which makes 32737 and calls for a second.
    while (bitmapPages.size() * per < sink_.pageCount()) {
        bitmapPages.push_back(sink_.allocate());
    }
    // Read after the allocations, so that the bitmap pages are marked in use too.
    const uint32_t used = sink_.pageCount();
    std::vector<uint8_t> row(1 + 4 * size_t(format_.usageMap.referenceSlots), 0);
    row[0] = kReferenceMap;
    for (size_t slot = 0; slot < bitmapPages.size() && slot < format_.usageMap.referenceSlots;
         ++slot) {
        std::vector<uint8_t> bits(format_.pageSize - kBitmapPageHeader, 0xFF);
        uint32_t first = uint32_t(slot) * per;
        for (uint32_t p = first; p < used && p < first + per; ++p) {
            uint32_t bit = p - first;
            bits[bit / 8] = uint8_t(bits[bit / 8] & ~(1u << (bit % 8)));
        }
        writeBitmapPage(bitmapPages[slot], bits);
        put32(row.data() + 1 + 4 * slot, bitmapPages[slot]);
    }
    return row;
}

}  // namespace velunder::jet
