#pragma once

// A table definition (TDEF): columns, real and logical indexes, usage-map references, possibly
// spread over a chain of TDEF pages.
// Layout: docs/format.md#table-definitions

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/page/PageFile.h"
#include "jet/table/Properties.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

struct ColumnDef {
    std::string name;
    uint8_t typeCode = 0;
    ColumnType type = ColumnType::Text;  // meaningful when knownType()
    uint16_t number = 0;                 // drives the null-mask bit; never reused
    uint16_t varIndex = 0;               // position in the row's variable-offset table
    uint16_t fixedOffset = 0;            // position in the row's fixed area
    uint16_t length = 0;                 // bytes (0 for memo/OLE)
    uint8_t precision = 0;               // numeric only
    uint8_t scale = 0;                   // numeric only
    uint8_t flags = 0;
    uint8_t extFlags = 0;
    uint32_t lvOwnedMap = 0;  // memo/OLE: raw (row | page << 8) references, 0 = none
    uint32_t lvFreeMap = 0;
    // Text and memo: the order of their index keys (formats that record it per column name it
    // in the descriptor, the others take the version's).
    TextSortOrder textOrder = TextSortOrder::General;
    uint16_t sortOrder = 0;      // text and memo, where recorded per column: the collation LCID
    uint8_t sortVersion = 0;     // and its version (kSortVersionGeneral...)
    uint32_t complexTypeId = 0;  // complex columns: MSysComplexColumns.ComplexID of the column
    bool typeOfOtherVersion = false;  // a type code only later format versions define
    PropertyList properties;

    // A type code this engine knows; the values of other columns are read as their stored bytes.
    bool knownType() const;
    bool isFixed() const { return flags & kColumnFixed; }
    bool isLongValue() const { return isLongValueType(type); }
    bool isAutoNumber() const {
        return (type == ColumnType::Long && (flags & kColumnAutoLong)) ||
               (type == ColumnType::Guid && (flags & kColumnAutoGuid));
    }
    bool isHyperlink() const { return type == ColumnType::Memo && (flags & kColumnHyperlink); }
    bool compressedUnicode() const { return extFlags & kColumnExtCompressed; }
    // The stored value of an expression (Access 2010 and later); `type` is the result's type.
    bool isCalculated() const { return (extFlags & kColumnExtCalculated) != 0; }
    bool isComplex() const { return type == ColumnType::Complex; }
    // Jet keeps NOT NULL as the Required property; yes/no columns can never be null.
    bool nullable() const;
};

struct IndexColumn {
    uint16_t columnNumber = 0;
    std::string name;
    bool ascending = true;
};

struct RealIndex {
    std::vector<IndexColumn> columns;
    uint32_t usageMap = 0;  // raw (row | page << 8)
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    uint32_t uniqueEntries = 0;
};

enum class IndexKind : uint8_t {
    Normal = kLogicalIndexNormal,
    PrimaryKey = kLogicalIndexPrimaryKey,
    ForeignKey = kLogicalIndexForeignKey,
};

struct IndexDef {
    std::string name;
    uint32_t number = 0;     // logical index number
    uint32_t realIndex = 0;  // into TableDef::realIndexes
    IndexKind kind = IndexKind::Normal;
    std::vector<IndexColumn> columns;
    uint8_t flags = 0;  // of the real index
    // Relationship data (foreign keys and the referenced side of one).
    uint8_t relationshipSide = 0;  // 0 none, 1 the referenced ("one") side, 2 the foreign side
    int32_t relatedIndex = -1;
    uint32_t relatedTablePage = 0;
    uint8_t cascadeUpdate = 0;
    uint8_t cascadeDelete = 0;

    bool primaryKey() const { return kind == IndexKind::PrimaryKey; }
    bool foreignKey() const { return kind == IndexKind::ForeignKey; }
    bool unique() const { return flags & kIndexUnique; }
    bool ignoreNulls() const { return flags & kIndexIgnoreNulls; }
    bool required() const { return flags & kIndexRequired; }
};

struct TableDef {
    std::string name;
    uint32_t tdefPage = 0;
    std::vector<uint32_t> pages;  // the TDEF chain, first page first
    uint32_t rowCount = 0;
    uint32_t lastAutoNumber = 0;
    uint8_t tableType = 0;  // kTableTypeUser or kTableTypeSystem
    uint16_t maxColumns = 0;
    uint16_t varColumns = 0;
    std::vector<ColumnDef> columns;  // ordered by column number
    std::vector<RealIndex> realIndexes;
    std::vector<IndexDef> indexes;  // logical indexes, in stored order
    uint32_t ownedMap = 0;          // raw (row | page << 8)
    uint32_t freeMap = 0;
    PropertyList properties;

    const ColumnDef* column(std::string_view name) const;
    const ColumnDef* columnByNumber(uint16_t number) const;
};

// Reads the definition whose first page is `tdefPage`. Throws JetError naming the page and the
// field on anything malformed.
TableDef readTableDef(const PageFile& file, const Format& format, const TextDecoder& text,
                      uint32_t tdefPage);

}  // namespace velunder::jet
