#pragma once

// Test helper: the live rows of a table with the slot each one sits in (what index entries point
// at), read with the engine's page, usage-map and row primitives.

#include <functional>
#include <vector>

#include "jet/ByteReader.h"
#include "jet/CodePage.h"
#include "jet/DataPage.h"
#include "jet/Format.h"
#include "jet/IndexPage.h"
#include "jet/LongValue.h"
#include "jet/PageFile.h"
#include "jet/RowCodec.h"
#include "jet/TableDef.h"
#include "jet/UsageMap.h"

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
