#pragma once

// The encoding side of the row codec: turns a row of cell values into the bytes of a Jet 3 or
// Jet 4 data row (fixed area, variable data, offset table, null mask), refusing values a column
// cannot hold with an error that names the column and the value.
// Layout: docs/format.md#rows, docs/format.md#values

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/value/TextValue.h"
#include "jet/write/TableLayout.h"

namespace velunder::jet {

// A row whose values are converted to their stored bytes but not yet laid out; long values are
// still whole, waiting for the caller to decide where they go. Reused from row to row.
struct PreparedRow {
    std::vector<uint8_t> fixed;             // the fixed area
    std::vector<uint8_t> present;           // per column: 1 = not null (Boolean: the value)
    std::vector<std::vector<uint8_t>> var;  // per variable slot: stored bytes
    // Long values: the stored value (text already encoded) per variable slot, and whether it
    // is kept in the row. After placement `var` holds the 12-byte header (+ data when inline).
    std::vector<uint8_t> lvInline;
    bool usedAutoLong = false;
    int64_t autoLong = 0;
    uint32_t complexId = 0;  // the largest id of complex values the row links to, 0 for none
    // Per column, 1 when the column's text was kept for an index key: in keyUnits (UTF-16) where
    // the file stores UTF-16, else as the code-page bytes in `var`.
    std::vector<uint8_t> keyText;
    std::vector<std::vector<uint16_t>> keyUnits;
};

class RowEncoder {
  public:
    RowEncoder(const TableLayout& layout, const Format& format);

    // Converts `values` (one per column, in column order). `nextAuto` is the value a Null in a
    // Long autonumber column receives. Throws JetError naming column and value.
    void prepare(std::span<const Value> values, int64_t nextAuto, PreparedRow& row);

    // Size of the row `row` encodes to, given its current variable data.
    size_t encodedSize(const PreparedRow& row) const;

    // Lays the row out into `out` (resized to the row's length).
    void encode(const PreparedRow& row, std::vector<uint8_t>& out) const;

    const TableLayout& layout() const { return layout_; }

    // Keeps the text of this (variable-length text) column for an index key, so that the key is
    // made from the same conversion as the stored text.
    void keepKeyText(size_t column);

  private:
    [[noreturn]] void refuse(const ColumnLayout& c, const Value& v, const std::string& why) const;
    void prepareFixed(const ColumnLayout& c, const Value& v, uint8_t* at, PreparedRow& row);
    void prepareVar(const ColumnLayout& c, const Value& v, std::vector<uint8_t>& out,
                    PreparedRow& row);
    void prepareCalculated(const ColumnLayout& c, const Value& v, std::vector<uint8_t>& out);
    TextColumn textColumn(const ColumnLayout& c) const;
    void prepareFixedText(const ColumnLayout& c, const Value& v, uint8_t* at);
    const std::string& where(const ColumnLayout& c) const;
    size_t jumpTableEntries(size_t varEnd) const;

    const TableLayout& layout_;
    std::vector<std::string> where_;  // "column 'C' of table 'T'", made once per column
    const Format& format_;
    size_t maskBytes_;
    std::vector<uint8_t> keyed_;   // per column: keepKeyText was asked
    std::vector<uint16_t> units_;  // scratch for text conversion
    std::mt19937_64 rng_;          // replication IDs generated for autonumber columns
};

// Short human-readable form of a value for error messages.
std::string describeValue(const Value& v);

// The text a fixed-length text column stores for `text`: padded with spaces to the column's
// length, as Access pads it (index keys are made from what is stored).
std::string paddedFixedText(const std::string& text, const ColumnLayout& c, const Format& format);

}  // namespace velunder::jet
