#pragma once

// Decoding of table rows. A row holds its column count, the fixed area, the variable data, the
// variable-offset table (Jet 3 adds a jump table because its offsets are single bytes), the
// variable count and the null mask, whose bit per column number is also a yes/no column's value.
// Layout: docs/format.md#rows, docs/format.md#values

#include <cstdint>
#include <span>
#include <vector>

#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/table/LongValue.h"
#include "jet/table/TableDef.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

// Where a row's column data lies, before decoding.
struct RowFields {
    unsigned columnCount = 0;  // as stored in the row
    unsigned varCount = 0;
    std::vector<uint16_t> varOffsets;  // varCount + 1 entries; the last is the end of the data
    size_t nullMaskAt = 0;
    size_t fixedStart = 0;
};

class RowDecoder {
  public:
    // Refuses a table with a column of a type code this program does not know, unless
    // `unknownAsBytes`: then such a column's values are its stored bytes, as they stand (for the
    // check, which looks at a row's structure, not at what such a value means).
    RowDecoder(const TableDef& table, const Format& format, const TextDecoder& text,
               bool unknownAsBytes = false);

    // Splits a row into its parts; throws JetError when the row's own offsets are inconsistent.
    RowFields crack(std::span<const uint8_t> row) const;

    // Decodes every column (in column-number order) into `out`, reading long values through
    // `lv`. Throws JetError naming the column when a value is malformed.
    void decode(std::span<const uint8_t> row, LongValueReader& lv, std::vector<Value>& out);

    // The in-row bytes of a memo/OLE column, or an empty span when null (for the check).
    std::span<const uint8_t> longValueField(std::span<const uint8_t> row, const RowFields& f,
                                            const ColumnDef& c) const;

  private:
    bool notNull(std::span<const uint8_t> row, const RowFields& f, const ColumnDef& c) const;
    std::span<const uint8_t> fieldBytes(std::span<const uint8_t> row, const RowFields& f,
                                        const ColumnDef& c, bool& present) const;
    // The stored result of a calculated column (Access 2010 and later), unwrapped.
    Value decodeCalculated(std::span<const uint8_t> row, const RowFields& f, const ColumnDef& c,
                           bool notNull, LongValueReader& lv);

    const TableDef& table_;
    const Format& format_;
    const TextDecoder& text_;
    bool hasVariable_ = false;
    Bytes scratch_;
};

}  // namespace velunder::jet
