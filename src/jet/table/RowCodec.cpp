/*
 * Turns the bytes of a table row into one Value per column. decode first has crack locate the null
 * mask and the variable offsets from the end of the row, then asks notNull and fieldBytes for each
 * column's bytes and converts them by type, fetching long values through the caller's reader.
 * crack checks only that the offset table fits; the offsets themselves are checked in fieldBytes
 * when a column uses them. A row may hold fewer columns than the table defines, and the absent
 * ones read as null, or as false for a plain yes/no column. Decoding shares one scratch buffer, so
 * a decoder serves one decode at a time.
 */
#include "jet/table/RowCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/value/CalculatedValue.h"
#include "jet/value/FixedValue.h"

namespace velunder::jet {

namespace {

// A fixed column of a variable type (fixed-length text in old files) takes its defined length.
size_t storedSize(const ColumnDef& c) {
    // Yes/no keeps a size of 0 if that is what its type gives, instead of falling back on the
    // defined length.
    const uint16_t size = fixedSizeOf(c.type);
    return size != 0 || c.type == ColumnType::Boolean ? size : c.length;
}

std::string columnError(const ColumnDef& c, const std::string& what) {
    return "column '" + c.name + "': " + what;
}

}  // namespace

// Keeps references to the table, format and text decoder, which have to outlive it.
RowDecoder::RowDecoder(const TableDef& table, const Format& format, const TextDecoder& text,
                       bool unknownAsBytes)
    : table_(table), format_(format), text_(text) {
    for (const auto& c : table.columns) {
        if (!c.knownType() && !unknownAsBytes) {
            throw JetError("table '" + table.name + "', " +
                           columnError(c, "type code " + std::to_string(c.typeCode) +
                                              " is not a column type of " + format.name));
        }
        // crack depends on this: only the rows of a table with a variable column carry a variable
        // count and offsets.
        if (!c.isFixed()) {
            hasVariable_ = true;
        }
    }
}

RowFields RowDecoder::crack(std::span<const uint8_t> row) const {
    const size_t L = row.size();
    const size_t fs = format_.row.fieldSize;
    const bool narrow = format_.row.fieldSize == 1;
    auto bad = [&](const std::string& what) {
        return JetError("row of " + std::to_string(L) + " bytes: " + what);
    };
    if (L < fs + 1) {
        throw bad("too short for its column count and null mask");
    }
    RowFields f;
    f.columnCount = narrow ? row[0] : le16(row.data());
    f.fixedStart = fs;
    // One bit per column, rounded up to whole bytes: 9 columns take 2. The count is the row's own,
    // not the table's.
    size_t mask = (f.columnCount + 7) / 8;
    if (fs + mask > L) {
        throw bad("its null mask for " + std::to_string(f.columnCount) + " columns does not fit");
    }
    f.nullMaskAt = L - mask;
    if (!hasVariable_) {
        return f;
    }
    if (fs + mask + fs > L) {
        throw bad("no room for the variable-column count");
    }
    size_t countAt = L - mask - fs;
    f.varCount = narrow ? row[countAt] : le16(row.data() + countAt);
    // One entry more than there are columns, so that column i always ends at entry i + 1, and
    // entry 0 exists even when varCount is 0.
    f.varOffsets.resize(f.varCount + 1);
    if (!format_.has.rowJumpTable) {
        // EOD and the offsets (last column first) sit below the count.
        size_t lowest = 2 * (static_cast<size_t>(f.varCount) + 1);
        if (countAt < fs + lowest) {
            throw bad("its " + std::to_string(f.varCount) + " variable-column offsets do not fit");
        }
        // With the count at 100 and two variable columns, the offsets are read from 98 and 96 and
        // the end of data from 94.
        for (size_t i = 0; i <= f.varCount; ++i) {
            f.varOffsets[i] = le16(row.data() + countAt - 2 - 2 * i);
        }
    } else {
        // One jump byte per 256-byte boundary the row crosses; each names the first offset at
        // or past that boundary. The last one is a dummy when the offsets end before it.
        size_t jumps = (L - 1) / 256;
        // Has to pass before colPtr is computed, as the unsigned subtraction would wrap otherwise.
        // The check after it does the same for the reads at colPtr - i.
        if (countAt < fs + jumps + 1) {
            throw bad("its jump table does not fit");
        }
        size_t colPtr = countAt - jumps - 1;  // EOD's... offset 0's position, counting down
        if (colPtr < fs + f.varCount) {
            throw bad("its " + std::to_string(f.varCount) + " variable-column offsets do not fit");
        }
        // A row of 514 bytes with a 1-byte mask and 3 variable columns has jumps = 2, its count at
        // 512 and colPtr at 509. The offsets end at 506, and 506 / 256 is 1, so one jump byte is
        // the dummy. It still takes up its place, so colPtr stays as it is.
        if ((colPtr - f.varCount) / 256 < jumps) {
            --jumps;
        }
        size_t used = 0;
        for (size_t i = 0; i <= f.varCount; ++i) {
            // A loop, not a single test, because one long value can cross several boundaries,
            // giving equal jump bytes. With used at 2, a stored byte of 10 means offset 522.
            while (used < jumps && i == row[countAt - 1 - used]) {
                ++used;
            }
            f.varOffsets[i] = static_cast<uint16_t>(row[colPtr - i] + used * 256);
        }
    }
    return f;
}

bool RowDecoder::notNull(std::span<const uint8_t> row, const RowFields& f,
                         const ColumnDef& c) const {
    if (c.number >= f.columnCount) {
        return false;
    }
    // Column 10 is bit 2 of the second mask byte.
    return (row[f.nullMaskAt + c.number / 8] >> (c.number % 8)) & 1;
}

// present tells a stored value of zero length, which is an empty span too, from one the row does
// not have. Callers test the null mask first; it is not looked at here.
std::span<const uint8_t> RowDecoder::fieldBytes(std::span<const uint8_t> row, const RowFields& f,
                                                const ColumnDef& c, bool& present) const {
    present = false;
    if (c.number >= f.columnCount) {
        return {};
    }
    if (c.isFixed()) {
        // The fixed area ends where the first variable value starts, or at the null mask in a
        // table without variable columns. The min keeps the span inside the row whatever offset 0
        // says.
        size_t fixedEnd = hasVariable_ ? f.varOffsets[0] : f.nullMaskAt;
        fixedEnd = std::min(fixedEnd, f.nullMaskAt);
        size_t start = f.fixedStart + c.fixedOffset;
        size_t len = storedSize(c);
        if (start + len > fixedEnd) {
            return {};  // the row was written before this column was added
        }
        present = true;
        return row.subspan(start, len);
    }
    if (c.varIndex >= f.varCount) {
        return {};
    }
    size_t start = f.varOffsets[c.varIndex];
    size_t end = f.varOffsets[c.varIndex + 1];
    if (start > end || end > f.nullMaskAt || start < f.fixedStart) {
        throw JetError(columnError(c, "variable data at " + std::to_string(start) + ".." +
                                          std::to_string(end) + " lies outside its row of " +
                                          std::to_string(row.size()) + " bytes"));
    }
    present = true;
    return row.subspan(start, end - start);
}

// A stored value of zero length comes back empty as well, so callers cannot tell it from null. An
// empty span must not go on to LongValueReader, which throws on anything shorter than its header.
std::span<const uint8_t> RowDecoder::longValueField(std::span<const uint8_t> row,
                                                    const RowFields& f, const ColumnDef& c) const {
    bool present = false;
    if (!notNull(row, f, c)) {
        return {};
    }
    auto b = fieldBytes(row, f, c, present);
    return present ? b : std::span<const uint8_t>{};
}

Value RowDecoder::decodeCalculated(std::span<const uint8_t> row, const RowFields& f,
                                   const ColumnDef& c, bool notNull, LongValueReader& lv) {
    bool present = false;
    auto b = notNull ? fieldBytes(row, f, c, present) : std::span<const uint8_t>{};
    if (!present) {
        return Null{};
    }
    try {
        // A long text result is kept as a memo is, though its column says Text of length 0.
        const bool longText =
            c.type == ColumnType::Memo || (c.type == ColumnType::Text && c.length == 0);
        // The wrapper is inside the long value, so the value is read before it is unwrapped. From
        // here b points into scratch_, which must stay untouched until the result is built.
        if (longText) {
            lv.read(b, scratch_);
            b = scratch_;
        }
        const auto data = unwrapCalculated(b);
        // Empty text is a value in its own right and goes on to become an empty string.
        if (data.empty() && c.type != ColumnType::Text && c.type != ColumnType::Memo) {
            return Null{};  // the expression gave no value (extDateTestV2019 has such rows)
        }
        switch (c.type) {
            case ColumnType::Boolean:
                if (data.empty()) {
                    throw JetError("a calculated yes/no value has no byte");
                }
                return data[0] != 0;
            case ColumnType::Text:
            case ColumnType::Memo: {
                std::string s;
                text_.appendText(data, s);
                return s;
            }
            case ColumnType::Numeric: {
                StoredDecimal d = decodeCalculatedDecimal(data);
                return d;
            }
            case ColumnType::Binary:
            case ColumnType::Ole:
            case ColumnType::Complex:
                throw JetError(std::string("a calculated ") + columnTypeName(c.type) +
                               " column is not one Access makes");
            default:
                return decodeFixedValue(c.type, data, c.scale);
        }
    } catch (const JetError& e) {
        throw JetError(e, columnError(c, std::string("calculated value: ") + e.what()));
    }
}

// Each element of out is overwritten, so one vector can serve row after row. After a throw it is
// mixed: columns before the failing one are from this row, later ones may be left from the last.
void RowDecoder::decode(std::span<const uint8_t> row, LongValueReader& lv,
                        std::vector<Value>& out) {
    RowFields f = crack(row);
    out.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDef& c = table_.columns[i];
        Value& v = out[i];
        bool nn = notNull(row, f, c);
        // Comes before the yes/no test because a calculated yes/no column keeps its result in its
        // data, and its mask bit only says whether there is one.
        if (c.isCalculated()) {
            v = decodeCalculated(row, f, c, nn, lv);
            continue;
        }
        if (c.type == ColumnType::Boolean) {
            v = nn;
            continue;
        }
        bool present = false;
        // Stays outside the try block below, since fieldBytes already puts the column name in its
        // errors.
        auto b = nn ? fieldBytes(row, f, c, present) : std::span<const uint8_t>{};
        if (!present) {
            v = Null{};
            continue;
        }
        // An unknown type gets this far only with unknownAsBytes; the constructor refuses it
        // otherwise.
        if (c.typeCode == kTypeSystemBinary || !c.knownType()) {
            v = Bytes(b.begin(), b.end());
            continue;
        }
        try {
            switch (c.type) {
                case ColumnType::Text: {
                    std::string s;
                    text_.appendText(b, s);
                    v = std::move(s);
                    break;
                }
                case ColumnType::Binary:
                    v = Bytes(b.begin(), b.end());
                    break;
                case ColumnType::Memo: {
                    std::string s;
                    // A zero-length field has no header to parse, so it becomes an empty string
                    // without a call to the reader. OLE values below are treated alike.
                    if (!b.empty()) {
                        lv.read(b, scratch_);
                        text_.appendText(scratch_, s);
                    }
                    v = std::move(s);
                    break;
                }
                case ColumnType::Ole: {
                    Bytes bytes;
                    if (!b.empty()) {
                        lv.read(b, bytes);
                    }
                    v = std::move(bytes);
                    break;
                }
                default:
                    v = decodeFixedValue(c.type, b, c.scale);
                    break;
            }
        } catch (const JetError& e) {
            throw JetError(e, columnError(c, e.what()));
        }
    }
}

}  // namespace velunder::jet
