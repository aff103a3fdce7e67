#pragma once

// Where each column of a table being written lives: its number, its place in the fixed area or
// the variable-column table, and the bytes its descriptor carries. Computed once when the table
// is created and shared by the definition writer and the row encoder.

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

struct ColumnLayout {
    ColumnDesign design;
    uint8_t typeCode = 0;  // the descriptor's type, the design's but for calculated columns
    uint16_t number = 0;
    uint16_t varIndex = 0;      // variable columns: slot; fixed: variable columns before it
    uint16_t fixedOffset = 0;   // fixed columns only
    uint16_t storedLength = 0;  // descriptor length in bytes (0 for Memo/OLE)
    bool fixed = false;
    bool longValue = false;
    uint8_t flags = 0;
    uint8_t extFlags = 0;
    // Complex columns: the id that names the column in MSysComplexColumns (given by the
    // database writer).
    uint32_t complexId = 0;
};

// Object names: 1..64 characters, none of the characters Access forbids in names. Throws
// JetError naming `what` otherwise.
void checkObjectName(const std::string& what, const std::string& name);

struct TableLayout {
    std::string name;
    std::vector<ColumnLayout> columns;  // in column-number order
    uint16_t fixedAreaSize = 0;
    uint16_t varCount = 0;
    bool system = false;
    // A catalogue table of the ACE versions laid out as a system table yet typed as a user
    // table, as Access keeps MSysComplexColumns.
    bool userTableType = false;

    // Lays out the columns of `design`. User tables are checked against the format's limits
    // (names, lengths, counts, types the version lacks) with errors naming table and column.
    static TableLayout build(const TableDesign& design, const Format& format, bool system = false);

    const ColumnLayout* find(const std::string& column) const;
};

}  // namespace velunder::jet
