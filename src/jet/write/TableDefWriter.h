#pragma once

// The encoding side of table definitions (TDEF): the fixed header with counts and usage-map
// references, column descriptors and names, real and logical index blocks, the long-value column
// maps; split over as many TDEF pages as it needs.
// Layout: docs/format.md#table-definitions

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/RelationshipFormat.h"
#include "jet/page/PageSink.h"
#include "jet/page/UsageMapWriter.h"
#include "jet/write/TableLayout.h"

namespace velunder::jet {

struct RealIndexDef {
    std::vector<uint16_t> columns;  // column numbers
    std::vector<bool> ascending;
    MapRef map;
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    uint32_t uniqueKeys = 0;
};

struct LogicalIndexDef {
    std::string name;
    uint32_t number = 0;
    uint32_t realIndex = 0;
    uint8_t type = kLogicalIndexNormal;
    // A relationship's index (type kLogicalIndexForeignKey): its side, the other table's
    // definition page and the number of the other side's logical index.
    uint8_t relationSide = 0;
    int32_t relatedIndex = -1;
    uint32_t relatedTablePage = 0;
    uint8_t cascadeUpdate = kCascadeByteNoRelation;
    uint8_t cascadeDelete = kCascadeByteNoRelation;
};

struct LongValueMapsDef {
    uint16_t column = 0;
    MapRef owned;
    MapRef free;
};

struct TableDefinition {
    const TableLayout* layout = nullptr;
    uint32_t rowCount = 0;
    uint32_t lastAutoNumber = 0;
    uint32_t lastComplexId = 0;  // the largest complex value id of a row (ACE only)
    MapRef owned;
    MapRef free;
    std::vector<RealIndexDef> realIndexes;
    std::vector<LogicalIndexDef> logicalIndexes;
    std::vector<LongValueMapsDef> longValueMaps;
};

// The definition as one byte string, page header of the first page included.
std::vector<uint8_t> encodeTableDefinition(const TableDefinition& def, const Format& format);

// Writes an encoded definition at `firstPage`, allocating continuation pages as needed.
void writeTableDefinition(const std::vector<uint8_t>& bytes, uint32_t firstPage, PageSink& sink);

// Continuation pages a definition of `bytes` bytes needs.
uint32_t tableDefinitionExtraPages(size_t bytes, const Format& format);

}  // namespace velunder::jet
