/*
 * Turns a table definition into one continuous byte string and then cuts that string into linked
 * pages. encodeTableDefinition fills the header, then appends the index counts, column
 * descriptors, column names, real indexes, logical indexes, their names and the long-value maps;
 * that order is part of the format, since most blocks are matched by position. The total length
 * goes in last. writeTableDefinition copies the first page straight from the string, header
 * included, and builds a new header for the pages that follow. tableDefinitionExtraPages repeats
 * the same split as arithmetic, so the two must change together.
 */
#include "jet/write/TableDefWriter.h"

#include <algorithm>
#include <numeric>

#include "common/AsciiCase.h"
#include "jet/format/ByteWriter.h"
#include "jet/format/ExtendedDate.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

// Bytes a continuation page spends on itself: page type, 0x01, two bytes for signature or free
// space, and the next page's number at byte 4.
constexpr size_t kPageHeader = 8;
constexpr uint16_t kCodePage1252 = 1252;
// A real index block has room for this many columns whether they are used or not.
constexpr size_t kIndexColumnSlots = 10;

// Takes four bytes, one for the row and three for the page, so callers must have that much room at
// p.
void putMapRef(uint8_t* p, const MapRef& m) {
    p[0] = m.row;
    put24(p + 1, m.page);
}

// The length in front counts encoded bytes, not characters: "Id" in UTF-16 is written with length
// 4, in code page 1252 with length 2.
void appendName(std::vector<uint8_t>& b, const std::string& name, const Format& format) {
    std::vector<uint8_t> bytes;
    if (format.has.unicodeText) {
        std::vector<uint16_t> units;
        utf8ToUtf16(name, units, "name '" + name + "'");
        for (uint16_t u : units) {
            append16(bytes, u);
        }
    } else {
        utf8ToCp1252(name, bytes, "name '" + name + "'");
    }
    if (format.column.nameLengthSize == 2) {
        append16(b, uint16_t(bytes.size()));
    } else {
        append8(b, uint8_t(bytes.size()));
    }
    appendBytes(b, bytes.data(), bytes.size());
}

// Appends a zero-filled block of `size` bytes and returns where it starts.
uint8_t* appendBlock(std::vector<uint8_t>& b, size_t size) {
    // Growing the vector can move its buffer, so the returned pointer holds only until the next
    // append.
    b.resize(b.size() + size, 0);
    return b.data() + b.size() - size;
}

// Begins at byte 2, the place where writeTableDefinition afterwards puts the free byte count in
// formats that keep one.
void putSignature(uint8_t* page, const Format& format) {
    const char* sig = format.tdef.pageSignature;
    for (size_t i = 0; sig[i] != 0; ++i) {
        page[2 + i] = uint8_t(sig[i]);
    }
}

}  // namespace

std::vector<uint8_t> encodeTableDefinition(const TableDefinition& def, const Format& format) {
    const TableLayout& t = *def.layout;
    const auto& td = format.tdef;
    // All header fields but the total length are set through h before the first block is appended,
    // because h dangles once b grows.
    std::vector<uint8_t> b(td.headerSize, 0);
    uint8_t* h = b.data();
    h[0] = kPageTypeTableDef;
    h[1] = 0x01;
    putSignature(h, format);
    const auto nReal = uint32_t(def.realIndexes.size());
    const auto nLogical = uint32_t(def.logicalIndexes.size());
    const auto nCols = uint16_t(t.columns.size());
    // An offset of 0 means the format has no such field; byte 0 is the page type, so it can't be a
    // real position.
    if (td.magicAt != 0) {
        put32(h + td.magicAt, Format::kTdefMagic);
    }
    put32(h + td.rowCountAt, def.rowCount);
    put32(h + td.autoNumberAt, def.lastAutoNumber);
    if (td.autoNumberFlagAt != 0) {
        h[td.autoNumberFlagAt] = 1;  // autonumbering works
    }
    if (td.complexAutoNumberAt != 0) {
        // Access numbers the values of a new row from here on.
        put32(h + td.complexAutoNumberAt, def.lastComplexId);
    }
    h[td.tableTypeAt] = t.system && !t.userTableType ? kTableTypeSystem : kTableTypeUser;
    put16(h + td.maxColumnsAt, nCols);
    put16(h + td.varColumnsAt, t.varCount);
    put16(h + td.columnCountAt, nCols);
    put32(h + td.logicalIndexCountAt, nLogical);
    put32(h + td.realIndexCountAt, nReal);
    putMapRef(h + td.ownedMapAt, def.owned);
    putMapRef(h + td.freeMapAt, def.free);

    // These counts come before the columns, apart from the index blocks further down. Both loops
    // run over def.realIndexes in the same order, which ties a count to its index.
    for (const auto& ri : def.realIndexes) {
        put32(appendBlock(b, td.realIndexCountBlock) + 4, ri.uniqueKeys);
    }

    // Holds positions in t.columns. Sorting changes only the order of listing, as each descriptor
    // still carries its own column number: columns Id (0) and Flags (1) of a system table are
    // listed as 1, 0. Descriptors, names and long-value maps must all use this one order.
    std::vector<size_t> order(t.columns.size());
    std::iota(order.begin(), order.end(), 0);
    if (format.has.systemColumnsByName && t.system) {
        std::sort(order.begin(), order.end(), [&](size_t a, size_t c) {
            return t.columns[a].design.name < t.columns[c].design.name;
        });
    }
    const auto& cd = format.column;
    for (size_t k : order) {
        const ColumnLayout& c = t.columns[k];
        uint8_t* d = appendBlock(b, cd.size);
        d[cd.typeAt] = c.typeCode;
        if (cd.magicAt != 0) {
            put32(d + cd.magicAt, Format::kTdefMagic);
        }
        put16(d + cd.numberAt, c.number);
        put16(d + cd.varIndexAt, c.varIndex);
        put16(d + cd.ordinalAt, t.system ? 0 : c.number);
        if (cd.systemMarkAt != 0) {
            put16(d + cd.systemMarkAt, t.system ? 1 : 0);
        }
        const bool calculated = c.design.expression.has_value();
        if (c.design.type == ColumnType::Complex) {
            put32(d + cd.complexIdAt, c.complexId);  // in place of the sort order
        } else if (calculated && c.typeCode == uint8_t(ColumnType::Numeric)) {
            // A calculated column described as Decimal has no precision or scale: each result
            // has its own (and readers take these bytes for them).
        } else if (c.design.type == ColumnType::Numeric) {
            d[cd.precisionAt] = c.design.precision;
            d[cd.scaleAt] = c.design.scale;
        } else {
            // The sort order shares its two bytes with precision and scale, so the extended date's
            // digit count has to be written after it or it would be overwritten.
            put16(d + cd.sortOrderAt, format.sortOrderId);
            if (c.design.type == ColumnType::DateTimeExt) {
                // Access puts the fraction digits of the stored values where a decimal keeps its
                // scale: 09 07 where other columns have 09 04.
                d[cd.scaleAt] = kExtendedDateDigits;
            }
            // Access names the order on every column of its catalogue tables and on the text
            // columns of others.
            const bool textual =
                c.design.type == ColumnType::Text || c.design.type == ColumnType::Memo;
            if (cd.sortVersionAt != 0 && (t.system || textual)) {
                d[cd.sortVersionAt] = format.newFileSortVersion();
            }
        }
        if (cd.codePageAt != 0) {
            put16(d + cd.codePageAt, kCodePage1252);
        }
        d[cd.flagsAt] = c.flags;
        if (cd.extFlagsAt != 0) {
            d[cd.extFlagsAt] = c.extFlags;
        }
        put16(d + cd.fixedOffsetAt, c.fixed ? c.fixedOffset : 0);
        put16(d + cd.lengthAt, c.storedLength);
    }
    // Names carry no column number; a reader pairs the nth name with the nth descriptor.
    for (size_t k : order) {
        appendName(b, t.columns[k].design.name, format);
    }

    const auto& rd = format.realIndex;
    for (const auto& ri : def.realIndexes) {
        // An eleventh column would run into the map reference behind the slots, so it is refused
        // here, before any page is written.
        if (ri.columns.size() > kIndexColumnSlots) {
            throw JetError("an index of table '" + t.name + "' has more than 10 columns");
        }
        uint8_t* r = appendBlock(b, rd.size);
        if (rd.leadingMagic != 0) {
            put32(r, rd.leadingMagic);
        }
        uint8_t* slot = r + rd.columnsAt;
        // Three bytes a slot: column number, then 1 for ascending or 0 for descending. The loop
        // runs through all ten slots even for a short index, so that slot ends 30 bytes past
        // columnsAt, where the map reference and, 4 bytes on, the root page belong.
        for (size_t s = 0; s < kIndexColumnSlots; ++s, slot += 3) {
            if (s < ri.columns.size()) {
                put16(slot, ri.columns[s]);
                slot[2] = ri.ascending[s] ? 0x01 : 0x00;
            } else {
                put16(slot, 0xFFFF);
            }
        }
        putMapRef(slot, ri.map);
        put32(slot + 4, ri.rootPage);
        r[rd.flagsAt] = uint8_t(ri.flags | rd.flagMarker);
    }

    // Logical indexes are listed in order of their names, letter case aside, as Jet does.
    std::vector<const LogicalIndexDef*> logical;
    for (const auto& li : def.logicalIndexes) {
        logical.push_back(&li);
    }
    // Names equal but for case are ordered by their exact bytes, which keeps the result the same
    // from run to run: "b", "a", "A" become "A", "a", "b". The index numbers are not touched, so
    // references by number still hold.
    std::sort(logical.begin(), logical.end(),
              [&](const LogicalIndexDef* a, const LogicalIndexDef* c) {
                  const std::string fa = asciiLowerCase(a->name);
                  const std::string fc = asciiLowerCase(c->name);
                  return fa != fc ? fa < fc : a->name < c->name;
              });
    const auto& ld = format.logicalIndex;
    for (const LogicalIndexDef* li : logical) {
        uint8_t* l = appendBlock(b, ld.size);
        if (ld.leadingMagic != 0) {
            put32(l, ld.leadingMagic);
        }
        // The fields are packed without padding: the one-byte side at 8 puts the related index at
        // 9 and the related table's page at 13.
        uint8_t* f = l + ld.numberAt;
        put32(f, li->number);
        put32(f + 4, li->realIndex);
        f[8] = li->relationSide;
        put32(f + 9, uint32_t(li->relatedIndex));  // -1: none
        put32(f + 13, li->relatedTablePage);
        f[17] = li->cascadeUpdate;
        f[18] = li->cascadeDelete;
        f[19] = li->type;
    }
    for (const LogicalIndexDef* li : logical) {
        appendName(b, li->name, format);
    }

    // Long-value column maps, in the order the descriptors are listed.
    for (size_t k : order) {
        // A column without long values matches nothing and adds nothing; one with them adds 10
        // bytes, its number and two map references.
        for (const auto& lv : def.longValueMaps) {
            if (lv.column == t.columns[k].number) {
                append16(b, lv.column);
                putMapRef(appendBlock(b, 4), lv.owned);
                putMapRef(appendBlock(b, 4), lv.free);
            }
        }
    }
    // Ends the list of long-value maps, and is written even when the list is empty.
    append16(b, 0xFFFF);
    // The length is known only now and covers the whole string, first page header included. The
    // buffer is asked for again because the appends may have moved it.
    put32(b.data() + 8, uint32_t(b.size()));
    return b;
}

// The first page holds a full page of the string, as its header is part of it; later ones hold 8
// bytes less. With 4096-byte pages, 8184 bytes leave 4088 and need one extra page, while 8185
// leave 4089 and need two.
uint32_t tableDefinitionExtraPages(size_t bytes, const Format& format) {
    if (bytes <= format.pageSize) {
        return 0;
    }
    size_t per = format.pageSize - kPageHeader;
    return uint32_t((bytes - format.pageSize + per - 1) / per);
}

void writeTableDefinition(const std::vector<uint8_t>& bytes, uint32_t firstPage, PageSink& sink) {
    const Format& format = sink.format();
    const size_t ps = format.pageSize;
    std::vector<uint8_t> page(ps, 0);
    size_t done = 0;
    uint32_t current = firstPage;
    bool first = true;
    while (true) {
        // The buffer serves every page, so without this a short last page would end in bytes of
        // the page before.
        std::fill(page.begin(), page.end(), 0);
        size_t take;
        if (first) {
            take = std::min(bytes.size(), ps);
            std::copy(bytes.begin(), bytes.begin() + long(take), page.begin());
        } else {
            take = std::min(bytes.size() - done, ps - kPageHeader);
            page[0] = kPageTypeTableDef;
            page[1] = 0x01;
            putSignature(page.data(), format);
            std::copy(bytes.begin() + long(done), bytes.begin() + long(done + take),
                      page.begin() + kPageHeader);
        }
        done += take;
        size_t used = first ? take : take + kPageHeader;
        // With 4096-byte pages and 1000 bytes used this stores 3088. The comparison comes first
        // because the subtraction would wrap around on a page with fewer than 8 bytes left.
        if (format.tdef.freeSpaceOnPage) {
            // Free bytes as Jet counts them: 8 fewer than the page really has.
            put16(page.data() + 2, uint16_t(used + kPageHeader < ps ? ps - used - kPageHeader : 0));
        }
        // The next page is allocated before this one is written, since this one must name it. 0
        // marks the end of the chain and also ends the loop.
        uint32_t next = done < bytes.size() ? sink.allocate() : 0;
        put32(page.data() + 4, next);
        sink.write(current, page.data());
        if (next == 0) {
            break;
        }
        current = next;
        first = false;
    }
}

}  // namespace velunder::jet
