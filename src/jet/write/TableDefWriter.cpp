#include "jet/write/TableDefWriter.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "jet/format/ByteWriter.h"
#include "jet/format/JetError.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

constexpr uint8_t kTdefPageType = 0x02;
constexpr size_t kPageHeader = 8;
constexpr uint32_t kJet4Magic1625 = 1625;  // constant word in Jet 4 headers and descriptors
constexpr uint32_t kJet4RealIndexMagic = 1923;
constexpr uint8_t kUserTable = 0x4E;
constexpr uint8_t kSystemTable = 0x53;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint16_t kCodePage1252 = 1252;
constexpr size_t kIndexColumnSlots = 10;

void putMapRef(uint8_t* p, const MapRef& m) {
    p[0] = m.row;
    put24(p + 1, m.page);
}

void appendMapRef(std::vector<uint8_t>& b, const MapRef& m) {
    append8(b, m.row);
    append24(b, m.page);
}

void appendName(std::vector<uint8_t>& b, const std::string& name, const WriteFormat& format) {
    if (format.jet4) {
        std::vector<uint16_t> units;
        utf8ToUtf16(name, units, "name '" + name + "'");
        append16(b, uint16_t(units.size() * 2));
        for (uint16_t u : units) {
            append16(b, u);
        }
    } else {
        std::vector<uint8_t> bytes;
        utf8ToCp1252(name, bytes, "name '" + name + "'");
        append8(b, uint8_t(bytes.size()));
        appendBytes(b, bytes.data(), bytes.size());
    }
}

}  // namespace

std::vector<uint8_t> encodeTableDefinition(const TableDefinition& def, const WriteFormat& format) {
    const TableLayout& t = *def.layout;
    std::vector<uint8_t> b(format.tdefHeaderSize, 0);
    uint8_t* h = b.data();
    h[0] = kTdefPageType;
    h[1] = 0x01;
    const auto nReal = uint32_t(def.realIndexes.size());
    const auto nLogical = uint32_t(def.logicalIndexes.size());
    const auto nCols = uint16_t(t.columns.size());
    const uint8_t type = t.system ? kSystemTable : kUserTable;
    if (format.jet4) {
        put32(h + 12, kJet4Magic1625);
        put32(h + 16, def.rowCount);
        put32(h + 20, def.lastAutoNumber);
        h[24] = 1;  // autonumbering works
        h[40] = type;
        put16(h + 41, nCols);
        put16(h + 43, t.varCount);
        put16(h + 45, nCols);
        put32(h + 47, nLogical);
        put32(h + 51, nReal);
        putMapRef(h + 55, def.owned);
        putMapRef(h + 59, def.free);
    } else {
        h[2] = 'V';
        h[3] = 'C';
        put32(h + 12, def.rowCount);
        put32(h + 16, def.lastAutoNumber);
        h[20] = type;
        put16(h + 21, nCols);
        put16(h + 23, t.varCount);
        put16(h + 25, nCols);
        put32(h + 27, nLogical);
        put32(h + 31, nReal);
        putMapRef(h + 35, def.owned);
        putMapRef(h + 39, def.free);
    }

    for (const auto& ri : def.realIndexes) {
        append32(b, 0);
        append32(b, ri.uniqueKeys);
        if (format.jet4) {
            append32(b, 0);
        }
    }

    // Jet 4 lists the columns of system tables in order of their names.
    std::vector<size_t> order(t.columns.size());
    std::iota(order.begin(), order.end(), 0);
    if (format.jet4 && t.system) {
        std::sort(order.begin(), order.end(), [&](size_t a, size_t c) {
            return t.columns[a].tableSpec.name < t.columns[c].tableSpec.name;
        });
    }
    for (size_t k : order) {
        const ColumnLayout& c = t.columns[k];
        const bool text =
            c.tableSpec.type == ColumnType::Text || c.tableSpec.type == ColumnType::Memo;
        size_t at = b.size();
        b.resize(at + format.tdefColumnSize, 0);
        uint8_t* d = b.data() + at;
        d[0] = uint8_t(c.tableSpec.type);
        if (format.jet4) {
            put32(d + 1, kJet4Magic1625);
            put16(d + 5, c.number);
            put16(d + 7, c.varIndex);
            put16(d + 9, t.system ? 0 : c.number);
            if (c.tableSpec.type == ColumnType::Numeric) {
                d[11] = c.tableSpec.precision;
                d[12] = c.tableSpec.scale;
            } else {
                put16(d + 11, kGeneralSortOrder);  // collation version 0 at 14
            }
            d[15] = c.flags;
            d[16] = c.extFlags;
            put16(d + 21, c.fixed ? c.fixedOffset : 0);
            put16(d + 23, c.storedLength);
        } else {
            put16(d + 1, c.number);
            put16(d + 3, c.varIndex);
            put16(d + 5, t.system ? 0 : c.number);
            put16(d + 7, t.system ? 1 : 0);
            put16(d + 9, kGeneralSortOrder);
            put16(d + 11, kCodePage1252);
            d[13] = c.flags;
            put16(d + 14, c.fixed ? c.fixedOffset : 0);
            put16(d + 16, c.storedLength);
        }
        (void)text;
    }
    for (size_t k : order) {
        appendName(b, t.columns[k].tableSpec.name, format);
    }

    for (const auto& ri : def.realIndexes) {
        if (ri.columns.size() > kIndexColumnSlots) {
            throw JetError("an index of table '" + t.name + "' has more than 10 columns");
        }
        if (format.jet4) {
            append32(b, kJet4RealIndexMagic);
        }
        for (size_t s = 0; s < kIndexColumnSlots; ++s) {
            if (s < ri.columns.size()) {
                append16(b, ri.columns[s]);
                append8(b, ri.ascending[s] ? 0x01 : 0x00);
            } else {
                append16(b, 0xFFFF);
                append8(b, 0);
            }
        }
        appendMapRef(b, ri.map);
        append32(b, ri.rootPage);
        if (format.jet4) {
            append32(b, 0);
            append8(b, uint8_t(ri.flags | kIndexJet4Marker));
            append32(b, 0);
            append8(b, 0);
        } else {
            append8(b, ri.flags);
        }
    }

    // Logical indexes are listed in order of their names, letter case aside, as Jet does.
    std::vector<const LogicalIndexDef*> logical;
    for (const auto& li : def.logicalIndexes) {
        logical.push_back(&li);
    }
    auto folded = [](const std::string& n) {
        std::string f;
        for (char c : n) {
            f += char(std::tolower(static_cast<unsigned char>(c)));
        }
        return f;
    };
    std::sort(logical.begin(), logical.end(),
              [&](const LogicalIndexDef* a, const LogicalIndexDef* c) {
                  const std::string fa = folded(a->name);
                  const std::string fc = folded(c->name);
                  return fa != fc ? fa < fc : a->name < c->name;
              });
    for (const LogicalIndexDef* li : logical) {
        if (format.jet4) {
            append32(b, kJet4Magic1625);
        }
        append32(b, li->number);
        append32(b, li->realIndex);
        append8(b, li->relationSide);
        append32(b, uint32_t(li->relatedIndex));
        append32(b, li->relatedTablePage);
        append8(b, li->cascadeUpdate);
        append8(b, li->cascadeDelete);
        append8(b, li->type);
        if (format.jet4) {
            append32(b, 0);
        }
    }
    for (const LogicalIndexDef* li : logical) {
        appendName(b, li->name, format);
    }

    // Long-value column maps, in the order the descriptors are listed.
    for (size_t k : order) {
        for (const auto& lv : def.longValueMaps) {
            if (lv.column == t.columns[k].number) {
                append16(b, lv.column);
                appendMapRef(b, lv.owned);
                appendMapRef(b, lv.free);
            }
        }
    }
    append16(b, 0xFFFF);
    put32(b.data() + 8, uint32_t(b.size()));
    return b;
}

uint32_t tableDefinitionExtraPages(size_t bytes, const WriteFormat& format) {
    if (bytes <= format.pageSize) {
        return 0;
    }
    size_t per = format.pageSize - kPageHeader;
    return uint32_t((bytes - format.pageSize + per - 1) / per);
}

void writeTableDefinition(const std::vector<uint8_t>& bytes, uint32_t firstPage, PageSink& sink) {
    const WriteFormat& format = sink.format();
    const size_t ps = format.pageSize;
    std::vector<uint8_t> page(ps, 0);
    size_t done = 0;
    uint32_t current = firstPage;
    bool first = true;
    while (true) {
        std::fill(page.begin(), page.end(), 0);
        size_t take;
        if (first) {
            take = std::min(bytes.size(), ps);
            std::copy(bytes.begin(), bytes.begin() + long(take), page.begin());
        } else {
            take = std::min(bytes.size() - done, ps - kPageHeader);
            page[0] = kTdefPageType;
            page[1] = 0x01;
            if (!format.jet4) {
                page[2] = 'V';
                page[3] = 'C';
            }
            std::copy(bytes.begin() + long(done), bytes.begin() + long(done + take),
                      page.begin() + kPageHeader);
        }
        done += take;
        size_t used = first ? take : take + kPageHeader;
        if (format.jet4) {
            // Free bytes as Jet counts them: 8 fewer than the page really has.
            put16(page.data() + 2, uint16_t(used + kPageHeader < ps ? ps - used - kPageHeader : 0));
        }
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
