/*
 * Turns the stored bytes of a table definition into a TableDef. The page chain is first joined
 * into one buffer, which a single running offset then crosses in stored order: header, entry
 * counts of the real indexes, column descriptors, column names, real indexes, logical indexes,
 * index names, long-value maps. Descriptors and their names lie in separate blocks matched only by
 * position, so the columns keep stored order until reading ends. Only then are they sorted by
 * number, checked for duplicates and used to fill in the index columns.
 */
#include "jet/table/TableDef.h"

#include <algorithm>
#include <unordered_set>

#include "jet/format/ByteReader.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

constexpr uint16_t kNoColumn = 0xFFFF;
constexpr size_t kIndexColumnSlots = 10;
constexpr size_t kMaxColumns = 256;
constexpr size_t kMaxIndexes = 1000;  // far above Jet's 32; only guards against garbage counts

// The logical definition: the first page whole, then each continuation page past its header.
std::vector<uint8_t> readChain(const PageFile& file, uint32_t first, std::vector<uint32_t>& pages) {
    // Keeping the first page whole lets header offsets count from the start of that page. A later
    // page loses its first 8 bytes, so a field may straddle two pages and still be read in one
    // piece.
    std::vector<uint8_t> def;
    std::vector<uint8_t> page;
    std::unordered_set<uint32_t> seen;
    uint32_t next = first;
    while (next != 0) {
        // A damaged link could point back into the chain. Checking before the page is read ends
        // what would otherwise be an endless loop.
        if (!seen.insert(next).second) {
            throw JetError(JetErrorKind::Damaged,
                           "table definition at page " + std::to_string(first) +
                               ": its page chain loops back to page " + std::to_string(next),
                           next);
        }
        file.readPage(next, page);
        if (page[0] != kPageTypeTableDef) {
            throw JetError(JetErrorKind::Damaged,
                           "page " + std::to_string(next) +
                               " should hold a table definition (type 2) but has type " +
                               std::to_string(page[0]),
                           next);
        }
        pages.push_back(next);
        if (next == first) {
            def.insert(def.end(), page.begin(), page.end());
        } else {
            def.insert(def.end(), page.begin() + 8, page.end());
        }
        // The link to the next page is at offset 4 of each page in the chain, and 0 ends it.
        next = le32(page.data() + 4);
    }
    return def;
}

// The types later versions added mean nothing in the files of earlier ones.
bool typeInFormat(const Format& f, ColumnType type) {
    // Codes that are not listed here, unknown ones included, pass as true; knownType() sorts those
    // out by looking them up.
    switch (type) {
        case ColumnType::Complex:
            return f.has.complexColumns;
        case ColumnType::BigInt:
            return f.has.largeNumberType;
        case ColumnType::DateTimeExt:
            return f.has.extendedDateType;
        default:
            return true;
    }
}

}  // namespace

bool ColumnDef::knownType() const {
    // A code belonging to another version is refused before the lookup, because the type facts are
    // searched by code alone, without regard to the file's format.
    return !typeOfOtherVersion &&
           (findTypeFacts(typeCode) != nullptr || typeCode == kTypeSystemBinary);
}

// The answer depends on `properties`, which readTableDef leaves empty; until they are filled in,
// every column except a yes/no one reports nullable.
bool ColumnDef::nullable() const {
    if (type == ColumnType::Boolean) {
        return false;
    }
    const Property* p = findProperty(properties, "Required");
    if (!p) {
        return true;
    }
    // The property may be held as a bool or as a byte. A value of another type is ignored and the
    // column counts as nullable.
    if (auto* b = std::get_if<bool>(&p->value)) {
        return !*b;
    }
    if (auto* u = std::get_if<uint8_t>(&p->value)) {
        return *u == 0;
    }
    return true;
}

// Names must match exactly, case included. The pointer refers into `columns`, so it lasts only as
// long as that vector is unchanged.
const ColumnDef* TableDef::column(std::string_view n) const {
    for (const auto& c : columns) {
        if (c.name == n) {
            return &c;
        }
    }
    return nullptr;
}

// A column's number need not equal its position, hence the search. readTableDef rejects duplicate
// numbers, so at most one column matches in what it returns.
const ColumnDef* TableDef::columnByNumber(uint16_t number) const {
    for (const auto& c : columns) {
        if (c.number == number) {
            return &c;
        }
    }
    return nullptr;
}

TableDef readTableDef(const PageFile& file, const Format& f, const TextDecoder& text,
                      uint32_t tdefPage) {
    TableDef t;
    t.tdefPage = tdefPage;
    std::vector<uint8_t> bytes = readChain(file, tdefPage, t.pages);
    ByteReader r(bytes, "table definition at page " + std::to_string(tdefPage));

    t.rowCount = r.u32(f.tdef.rowCountAt);
    t.lastAutoNumber = r.u32(f.tdef.autoNumberAt);
    t.tableType = r.u8(f.tdef.tableTypeAt);
    t.maxColumns = r.u16(f.tdef.maxColumnsAt);
    t.varColumns = r.u16(f.tdef.varColumnsAt);
    size_t columnCount = r.u16(f.tdef.columnCountAt);
    uint32_t logicalCount = r.u32(f.tdef.logicalIndexCountAt);
    uint32_t realCount = r.u32(f.tdef.realIndexCountAt);
    t.ownedMap = r.u32(f.tdef.ownedMapAt);
    t.freeMap = r.u32(f.tdef.freeMapAt);
    // These limits must be checked before the resizes below, which allocate by the same counts.
    if (columnCount > kMaxColumns || logicalCount > kMaxIndexes || realCount > kMaxIndexes) {
        throw JetError(r.what() + ": implausible counts (" + std::to_string(columnCount) +
                       " columns, " + std::to_string(realCount) + " real and " +
                       std::to_string(logicalCount) + " logical indexes)");
    }

    size_t pos = f.tdef.headerSize;
    // Real indexes are stored in two places: the entry counts here and the rest after the column
    // names. The vector is sized now and its second half filled later, in the same order.
    t.realIndexes.resize(realCount);
    for (auto& ri : t.realIndexes) {
        ri.uniqueEntries = r.u32(pos + 4);
        pos += f.tdef.realIndexCountBlock;
    }

    t.columns.resize(columnCount);
    for (auto& c : t.columns) {
        r.need(pos, f.column.size);
        c.typeCode = r.u8(pos + f.column.typeAt);
        c.type = static_cast<ColumnType>(c.typeCode);
        c.typeOfOtherVersion = !typeInFormat(f, c.type);
        c.number = r.u16(pos + f.column.numberAt);
        c.varIndex = r.u16(pos + f.column.varIndexAt);
        c.precision = r.u8(pos + f.column.precisionAt);
        c.scale = r.u8(pos + f.column.scaleAt);
        c.flags = r.u8(pos + f.column.flagsAt);
        // An offset of 0 in the format description means that its descriptors lack the field, so
        // the value stays 0. The sort version and complex id follow the same rule.
        c.extFlags = f.column.extFlagsAt ? r.u8(pos + f.column.extFlagsAt) : 0;
        c.fixedOffset = r.u16(pos + f.column.fixedOffsetAt);
        c.length = r.u16(pos + f.column.lengthAt);
        c.textOrder = f.textSortOrder;
        if (f.has.columnSortOrder && (c.type == ColumnType::Text || c.type == ColumnType::Memo)) {
            c.sortOrder = r.u16(pos + f.column.sortOrderAt);
            c.sortVersion = f.column.sortVersionAt ? r.u8(pos + f.column.sortVersionAt) : 0;
            // Only the version picks the key order; the collation in sortOrder is recorded but
            // plays no part in the choice.
            c.textOrder = c.sortVersion == kSortVersionGeneral2010 ? TextSortOrder::General2010
                                                                   : TextSortOrder::General;
        }
        if (c.type == ColumnType::Complex && f.column.complexIdAt) {
            c.complexTypeId = r.u32(pos + f.column.complexIdAt);
        }
        pos += f.column.size;
    }
    for (auto& c : t.columns) {
        // The length counts bytes, not characters. With a two-byte prefix holding 8, a UCS-2 name
        // has 4 characters and `pos` moves on by 10.
        size_t len = f.column.nameLengthSize == 1 ? r.u8(pos) : r.u16(pos);
        pos += f.column.nameLengthSize;
        c.name = text.name(r.bytes(pos, len));
        pos += len;
    }

    for (auto& ri : t.realIndexes) {
        r.need(pos, f.realIndex.size);
        size_t slot = pos + f.realIndex.columnsAt;
        for (size_t k = 0; k < kIndexColumnSlots; ++k, slot += 3) {
            uint16_t col = r.u16(slot);
            if (col == kNoColumn) {
                // An empty slot is skipped rather than ending the list. The loop still advances
                // `slot`, which must cross all ten slots for the reads after it.
                continue;
            }
            IndexColumn ic;
            ic.columnNumber = col;
            ic.ascending = r.u8(slot + 2) != 0;
            ri.columns.push_back(ic);
        }
        // Ten slots of 3 bytes have been passed, so `slot` now stands 30 bytes after columnsAt,
        // where the usage map and root page follow.
        ri.usageMap = r.u32(slot);
        ri.rootPage = r.u32(slot + 4);
        ri.flags = r.u8(pos + f.realIndex.flagsAt);
        pos += f.realIndex.size;
    }

    t.indexes.resize(logicalCount);
    for (auto& li : t.indexes) {
        r.need(pos, f.logicalIndex.size);
        size_t b = pos + f.logicalIndex.numberAt;
        li.number = r.u32(b);
        li.realIndex = r.u32(b + 4);
        li.relationshipSide = r.u8(b + 8);
        // Read as signed, so a stored 0xFFFFFFFF becomes -1, the value IndexDef starts with.
        li.relatedIndex = static_cast<int32_t>(r.u32(b + 9));
        li.relatedTablePage = r.u32(b + 13);
        li.cascadeUpdate = r.u8(b + 17);
        li.cascadeDelete = r.u8(b + 18);
        uint8_t kind = r.u8(b + 19);
        // A kind that is neither primary nor foreign key is taken as Normal instead of being
        // refused.
        li.kind = kind == kLogicalIndexPrimaryKey   ? IndexKind::PrimaryKey
                  : kind == kLogicalIndexForeignKey ? IndexKind::ForeignKey
                                                    : IndexKind::Normal;
        // The final loop indexes realIndexes with this value unchecked, so it has to be in range
        // here.
        if (li.realIndex >= t.realIndexes.size()) {
            throw JetError(r.what() + ": logical index " + std::to_string(li.number) +
                           " refers to real index " + std::to_string(li.realIndex) + " of " +
                           std::to_string(t.realIndexes.size()));
        }
        pos += f.logicalIndex.size;
    }
    for (auto& li : t.indexes) {
        size_t len = f.column.nameLengthSize == 1 ? r.u8(pos) : r.u16(pos);
        pos += f.column.nameLengthSize;
        li.name = text.name(r.bytes(pos, len));
        pos += len;
    }

    // Long-value columns' own usage maps, up to the FF FF terminator. Some Jet 3 definitions
    // end without the list, so running out of bytes here is not an error.
    while (pos + 2 <= bytes.size()) {
        // An entry takes 10 bytes: column number, owned map at +2 and free map at +6. An entry cut
        // short ends the list just as the terminator does, and a number matching no column is
        // passed over.
        uint16_t col = r.u16(pos);
        if (col == kNoColumn || pos + 10 > bytes.size()) {
            break;
        }
        for (auto& c : t.columns) {
            if (c.number == col) {
                c.lvOwnedMap = r.u32(pos + 2);
                c.lvFreeMap = r.u32(pos + 6);
            }
        }
        pos += 10;
    }

    // Sorting must wait until the names have been read, since they pair with descriptors by
    // position. It also brings equal numbers together, so the check below need only compare
    // neighbours.
    std::stable_sort(t.columns.begin(), t.columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
    for (size_t i = 1; i < t.columns.size(); ++i) {
        if (t.columns[i].number == t.columns[i - 1].number) {
            throw JetError(r.what() + ": two columns share column number " +
                           std::to_string(t.columns[i].number));
        }
    }
    for (auto& ri : t.realIndexes) {
        for (auto& ic : ri.columns) {
            const ColumnDef* c = t.columnByNumber(ic.columnNumber);
            if (!c) {
                throw JetError(r.what() + ": an index refers to column number " +
                               std::to_string(ic.columnNumber) + ", which the table does not have");
            }
            ic.name = c->name;
        }
    }
    // This has to come after the names are resolved, because the columns are copied. Logical
    // indexes that share a real index each get their own copy.
    for (auto& li : t.indexes) {
        const RealIndex& ri = t.realIndexes[li.realIndex];
        li.columns = ri.columns;
        li.flags = ri.flags;
    }
    return t;
}

}  // namespace velunder::jet
