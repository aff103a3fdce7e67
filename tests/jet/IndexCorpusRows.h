/*
 * Walks the pages in a table's usage map, decodes the rows that are not deleted and hands each to
 * a callback. The position passed along is the slot where the row is listed, even when its bytes
 * were fetched from another page through an overflow pointer. The values vector is reused from row
 * to row, so a callback that wants to keep a row must copy it.
 */
#pragma once

// Test helper: the live rows of a table with the slot each one sits in (what index entries point
// at), read with the engine's page, usage-map and row primitives.

#include <functional>
#include <vector>

#include "jet/format/ByteReader.h"
#include "jet/format/Format.h"
#include "jet/index/IndexPage.h"
#include "jet/page/DataPage.h"
#include "jet/page/PageFile.h"
#include "jet/page/UsageMap.h"
#include "jet/table/LongValue.h"
#include "jet/table/RowCodec.h"
#include "jet/table/TableDef.h"
#include "jet/text/CodePage.h"

namespace velunder::jet::test {

inline void forEachRow(const PageFile& file, const Format& format, const TextDecoder& text,
                       const TableDef& table,
                       const std::function<void(IndexRowRef, const std::vector<Value>&)>& fn) {
    RowDecoder decoder(table, format, text);
    LongValueReader lv(file, format);
    std::vector<uint8_t> page, other;
    std::vector<Value> values;
    for (uint32_t pageNo : readUsageMap(file, format, table.ownedMap).pages) {
        file.readPage(pageNo, page);
        if (page[0] != kPageTypeData || dataPageOwner(page) != table.tdefPage) {
            continue;
        }
        const unsigned count = dataPageRowCount(format, page);
        for (unsigned r = 0; r < count; ++r) {
            RowSlot s = dataPageRow(format, page, pageNo, r);
            if (s.deleted) {
                continue;
            }
            std::span<const uint8_t> bytes(page.data() + s.start, s.length());
            // Follows at most 8 pointers, so a circular chain cannot hang the walk. The target
            // goes into its own buffer because page is still needed for the remaining slots.
            for (int hop = 0; s.overflow && hop < 8; ++hop) {
                const RowPointer to = RowPointer::fromRaw(le32(bytes.data()));
                file.readPage(to.page, other);
                s = dataPageRow(format, other, to.page, to.row);
                bytes = std::span<const uint8_t>(other.data() + s.start, s.length());
            }
            decoder.decode(bytes, lv, values);
            fn({pageNo, static_cast<uint8_t>(r)}, values);
        }
    }
}

}  // namespace velunder::jet::test
