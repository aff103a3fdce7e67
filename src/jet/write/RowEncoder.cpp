/*
 * Turns one row of values into the bytes of an Access data row in two stages. The first checks
 * each value against its column and converts it into a PreparedRow, at a fixed offset or in a slot
 * of variable bytes; the second lays those parts out with their offsets and null mask. Between the
 * two a caller may replace the bytes of a slot, so sizes are worked out from the slots as they
 * stand at the call. Preparing changes the shared scratch buffer and the random generator, so one
 * encoder must not prepare two rows at the same time.
 */
#include "jet/write/RowEncoder.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "common/OleDate.h"
#include "jet/format/ByteWriter.h"
#include "jet/format/ExtendedDate.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/format/ValueText.h"
#include "jet/text/TextEncoder.h"
#include "jet/value/CalculatedValue.h"
#include "jet/value/FixedValue.h"

namespace velunder::jet {

namespace {

// The largest size a variable value may have, 1,073,741,823 bytes, one less than a full gigabyte.
constexpr uint32_t kMaxLongValue = 0x3FFFFFFF;

}  // namespace

std::string describeValue(const Value& v) {
    struct Visitor {
        std::string operator()(const Null&) const { return "NULL"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(uint8_t x) const { return std::to_string(x); }
        std::string operator()(int16_t x) const { return std::to_string(x); }
        std::string operator()(int32_t x) const { return std::to_string(x); }
        std::string operator()(const Currency& c) const {
            std::string s;
            appendCurrencyText(s, c);
            return s;
        }
        std::string operator()(float x) const { return fmt::format("{}", x); }
        std::string operator()(double x) const { return fmt::format("{}", x); }
        std::string operator()(const DateTime& d) const { return fmt::format("date {}", d.days); }
        std::string operator()(const std::string& s) const {
            if (s.size() <= 40) {
                return fmt::format("'{}'", s);
            }
            // The cut must not split a UTF-8 character. Bytes of the form 10xxxxxx continue one,
            // so the cut moves back to a lead byte: with a two-byte character at 39 and 40, s[40]
            // is a continuation byte and 39 bytes are kept. Reading s[40] is in range because the
            // text is longer than 40 bytes here.
            size_t cut = 40;
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            return fmt::format("'{}...' ({} bytes)", std::string_view(s).substr(0, cut), s.size());
        }
        std::string operator()(const Bytes& b) const {
            return std::to_string(b.size()) + " bytes of binary data";
        }
        std::string operator()(const Guid& g) const { return guidText(g); }
        std::string operator()(const StoredDecimal& d) const { return decimalText(d); }
        std::string operator()(int64_t x) const { return std::to_string(x); }
        std::string operator()(const DateTimeExt& d) const {
            return formatExtendedDateTime(d.days, d.seconds, d.ticks);
        }
        std::string operator()(const ComplexId& c) const {
            return "complex value " + std::to_string(c.id);
        }
    };
    return std::visit(Visitor{}, v);
}

// Layout and format are kept by reference and must outlive the encoder. The mask has one bit per
// column, rounded up to whole bytes: 8 columns need 1 byte, 9 need 2.
RowEncoder::RowEncoder(const TableLayout& layout, const Format& format)
    : layout_(layout),
      format_(format),
      maskBytes_((layout.columns.size() + 7) / 8),
      keyed_(layout.columns.size(), 0),
      rng_(std::random_device{}()) {
    for (const ColumnLayout& c : layout.columns) {
        where_.push_back("column '" + c.design.name + "' of table '" + layout.name + "'");
    }
}

// Must be called before the rows whose keys are wanted, since prepare consults the mark while it
// converts. Only prepareVar reads it, for ordinary text; a column number out of range throws
// std::out_of_range.
void RowEncoder::keepKeyText(size_t column) {
    keyed_.at(column) = 1;
}

TextColumn RowEncoder::textColumn(const ColumnLayout& c) const {
    return {c.design.type, c.design.length, (c.extFlags & kColumnExtCompressed) != 0,
            format_.has.unicodeText};
}

// Text conversions take this description on every value, so it is not rebuilt for each.
const std::string& RowEncoder::where(const ColumnLayout& c) const {
    // The column number is found from the address of c, so c must be an element of layout_.columns
    // itself. A copy of a ColumnLayout would give a meaningless index.
    return where_.at(static_cast<size_t>(&c - layout_.columns.data()));
}

// Never returns, which is why callers go on to use a pointer or an optional right after a failed
// check has called it.
void RowEncoder::refuse(const ColumnLayout& c, const Value& v, const std::string& why) const {
    throw JetError(JetErrorKind::ValueDoesNotFit, where(c) + " (" + columnTypeName(c.design.type) +
                                                      ") cannot hold the value " +
                                                      describeValue(v) + ": " + why);
}

void RowEncoder::prepare(std::span<const Value> values, int64_t nextAuto, PreparedRow& row) {
    const auto& cols = layout_.columns;
    if (values.size() != cols.size()) {
        throw JetError(fmt::format("table '{}' has {} columns but the row has {} values",
                                   layout_.name, cols.size(), values.size()));
    }
    // The row object still holds the previous row. The fixed area is zeroed so that null columns
    // leave zeros there, while the variable slots and key units are only resized to keep their
    // memory. Slots are overwritten or cleared below; keyUnits of a column mean something only
    // while its keyText is 1.
    row.fixed.assign(layout_.fixedAreaSize, 0);
    row.present.assign(cols.size(), 0);
    row.var.resize(layout_.varCount);
    row.lvInline.assign(layout_.varCount, 0);
    row.usedAutoLong = false;
    row.complexId = 0;
    row.keyText.assign(cols.size(), 0);
    row.keyUnits.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnLayout& c = cols[i];
        const Value& v = values[i];
        if (isNull(v)) {
            // This comes before the check for required columns, so a null in a required yes/no
            // column is stored as No and not refused.
            if (c.design.type == ColumnType::Boolean && c.fixed) {
                continue;  // a yes/no column is never null: No
            }
            if (c.design.autoIncrement && c.design.type == ColumnType::Long) {
                // The counter is wider than the column, so it is checked before it is narrowed:
                // 2147483647 can still be given out, the next number throws.
                if (nextAuto > std::numeric_limits<int32_t>::max()) {
                    throw JetError(where(c) + ": the autonumber passed 2147483647");
                }
                put32(row.fixed.data() + c.fixedOffset, uint32_t(int32_t(nextAuto)));
                row.present[i] = 1;
                row.usedAutoLong = true;
                row.autoLong = nextAuto;
                continue;
            }
            if (c.design.autoIncrement && c.design.type == ColumnType::Guid) {
                // A new random replication ID (version 4 layout).
                uint8_t* at = row.fixed.data() + c.fixedOffset;
                for (int k = 0; k < 16; k += 8) {
                    put64(at + k, rng_());
                }
                // The third group of a GUID is stored low byte first, so its high byte, which
                // carries the version, is byte 7. Byte 8 carries the variant in its top two bits.
                // For example 0xAB becomes 0x4B at byte 7 and 0xAB at byte 8, where the bits were
                // already right.
                at[7] = uint8_t((at[7] & 0x0F) | 0x40);
                at[8] = uint8_t((at[8] & 0x3F) | 0x80);
                row.present[i] = 1;
                continue;
            }
            if (c.design.required) {
                throw JetError(where(c) + " is required and cannot be NULL");
            }
            if (!c.fixed) {
                // Without this the slot would still hold the bytes of the same column in the
                // previous row, and encode would write them.
                row.var[c.varIndex].clear();
            }
            continue;
        }
        row.present[i] = 1;
        if (c.fixed) {
            prepareFixed(c, v, row.fixed.data() + c.fixedOffset, row);
            // A yes/no column has its value in the mask bit, so the mark set above is replaced by
            // the value: true or a nonzero integer gives 1, false or 0 gives 0.
            if (c.design.type == ColumnType::Boolean) {
                row.present[i] = std::get_if<bool>(&v) ? (*std::get_if<bool>(&v) ? 1 : 0)
                                                       : (integerOf(v).value_or(0) != 0 ? 1 : 0);
            }
        } else {
            prepareVar(c, v, row.var[c.varIndex], row);
        }
    }
}

void RowEncoder::prepareFixedText(const ColumnLayout& c, const Value& v, uint8_t* at) {
    auto* s = std::get_if<std::string>(&v);
    if (!s) {
        refuse(c, v, "a text column takes text");
    }
    // An unset allowZeroLength counts as allowed; only an explicit false refuses empty text.
    if (s->empty() && !c.design.allowZeroLength.value_or(true)) {
        throw JetError(where(c) + " does not allow zero-length text");
    }
    if (auto why = storeFixedText(textColumn(c), *s, at, units_, where(c))) {
        refuse(c, v, *why);
    }
}

std::string paddedFixedText(const std::string& text, const ColumnLayout& c, const Format& format) {
    // Characters as the column counts them: UTF-16 units (Jet 4) or code-page bytes, one per
    // character (Jet 3).
    size_t used = 0;
    // Counts characters in UTF-8 text by skipping continuation bytes. A lead byte from 0xF0 up
    // starts a character outside the basic plane, which takes two UTF-16 units. With a length of
    // 5, a two-character text of three bytes counts as 2 and gets 3 spaces. Text that already
    // fills the column is returned unchanged.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            used += format.has.unicodeText && b >= 0xF0 ? 2 : 1;
        }
    }
    std::string out = text;
    if (used < c.design.length) {
        out.append(c.design.length - used, ' ');
    }
    return out;
}

void RowEncoder::prepareFixed(const ColumnLayout& c, const Value& v, uint8_t* at,
                              PreparedRow& row) {
    if (c.design.type == ColumnType::Text) {
        prepareFixedText(c, v, at);
        return;
    }
    if (c.design.type == ColumnType::Binary) {
        // Access's object storage: every value fills its place whole, so a shorter one would
        // come back padded, another value than was given.
        const Bytes* b = std::get_if<Bytes>(&v);
        if (!b) {
            refuse(c, v, "a binary column takes bytes");
        }
        if (b->size() != c.design.length) {
            refuse(c, v, fmt::format("the column holds exactly {} bytes", c.design.length));
        }
        std::copy(b->begin(), b->end(), at);
        return;
    }
    if (auto why = storeFixedValue({c.design.type, c.design.precision, c.design.scale}, v, at)) {
        refuse(c, v, *why);
    }
    // A number given explicitly for an autonumber column is reported like a generated one, so the
    // caller can see which numbers are in use.
    if (c.design.type == ColumnType::Long && c.design.autoIncrement) {
        row.usedAutoLong = true;
        row.autoLong = std::max<int64_t>(row.autoLong, int32_t(le32(at)));
    } else if (c.design.type == ColumnType::Complex) {
        // A row may link to several complex values, so the largest id is kept.
        row.complexId = std::max(row.complexId, le32(at));
    }
}

// Builds the plain stored form of a calculated result first and then wraps it into out. The result
// always goes to the variable data, whatever its type, which is why types that otherwise live in
// the fixed area or the mask get a form of their own here.
void RowEncoder::prepareCalculated(const ColumnLayout& c, const Value& v,
                                   std::vector<uint8_t>& out) {
    std::vector<uint8_t> result;
    switch (c.design.type) {
        case ColumnType::Text:
        case ColumnType::Memo: {
            auto* s = std::get_if<std::string>(&v);
            if (!s) {
                refuse(c, v, "a text column takes text");
            }
            // Access keeps a text result in the compressed form where that saves room, a long
            // text result never.
            const TextColumn shape{c.design.type, c.design.length,
                                   c.design.type == ColumnType::Text, true};
            if (auto why = storeVarText(shape, *s, result, units_, false, where(c))) {
                refuse(c, v, *why);
            }
            break;
        }
        case ColumnType::Boolean: {
            auto* b = std::get_if<bool>(&v);
            const auto i = integerOf(v);
            if (!b && !i) {
                refuse(c, v, "a yes/no column takes true or false");
            }
            // There is no mask bit to hold the value of a calculated yes/no, so it takes a whole
            // byte.
            result.push_back((b ? *b : *i != 0) ? 0xFF : 0x00);
            break;
        }
        case ColumnType::Numeric:
            if (auto why = storeCalculatedDecimal(v, result)) {
                refuse(c, v, *why);
            }
            break;
        default: {
            result.assign(fixedSizeOf(c.design.type), 0);
            // prepareFixed may record autonumbers or complex ids in the row it is given. A
            // throwaway row keeps a calculated result from changing those of the real one.
            PreparedRow unused;
            prepareFixed(c, v, result.data(), unused);
            break;
        }
    }
    wrapCalculated(result, out);
}

void RowEncoder::prepareVar(const ColumnLayout& c, const Value& v, std::vector<uint8_t>& out,
                            PreparedRow& row) {
    if (c.design.expression) {
        prepareCalculated(c, v, out);
        return;
    }
    ColumnType t = c.design.type;
    if (t == ColumnType::Text || t == ColumnType::Memo) {
        auto* s = std::get_if<std::string>(&v);
        if (!s) {
            refuse(c, v, "a text column takes text");
        }
        if (s->empty() && !c.design.allowZeroLength.value_or(true)) {
            throw JetError(where(c) + " does not allow zero-length text");
        }
        // An indexed text keeps its UTF-16 form for the key, which is made from it.
        const size_t column = static_cast<size_t>(&c - layout_.columns.data());
        // The units go to the row for a keyed column, because the key is made after later columns
        // have reused the shared scratch buffer.
        const bool keyed = keyed_[column] != 0;
        std::vector<uint16_t>& units = keyed ? row.keyUnits[column] : units_;
        if (auto why = storeVarText(textColumn(c), *s, out, units, keyed, where(c))) {
            refuse(c, v, *why);
        }
        row.keyText[column] = keyed ? 1 : 0;
    } else {
        const Bytes* b = std::get_if<Bytes>(&v);
        if (b) {
            out.assign(b->begin(), b->end());
        } else if (auto* s = std::get_if<std::string>(&v)) {
            out.assign(s->begin(), s->end());
        } else {
            refuse(c, v, "a binary column takes bytes");
        }
        // Only Binary has a declared length to respect; other types in this branch are bound by
        // the general limit below.
        if (t == ColumnType::Binary && out.size() > c.design.length) {
            refuse(c, v, fmt::format("the column holds {} bytes", c.design.length));
        }
    }
    if (out.size() > kMaxLongValue) {
        refuse(c, v, "values are limited to 1 GB");
    }
}

size_t RowEncoder::jumpTableEntries(size_t varEnd) const {
    // The jump table's length depends on the row length, which includes the table itself.
    size_t tail = 1 + layout_.varCount + 1 + maskBytes_;  // EOD, offsets, count, mask
    // Starts with no jumps and repeats until the count fits the length it causes. With varEnd 252,
    // 2 variable columns and 1 mask byte the tail is 5 and the length 257, which needs 1 jump;
    // with it the length is 258, which still needs 1. The need never falls as jumps are added, so
    // the search settles.
    size_t jumps = 0;
    for (;;) {
        size_t len = varEnd + tail + jumps;
        size_t need = (len - 1) / 256;
        if (need == jumps) {
            return jumps;
        }
        jumps = need;
    }
}

size_t RowEncoder::encodedSize(const PreparedRow& row) const {
    size_t varBytes = 0;
    for (const auto& v : row.var) {
        varBytes += v.size();
    }
    if (!format_.has.rowJumpTable) {
        size_t n = 2 + layout_.fixedAreaSize + maskBytes_;
        if (layout_.varCount > 0) {
            // After the data come the EOD, one offset per variable column and the count, 2 bytes
            // each. With 8 fixed bytes, 1 mask byte and two slots of 5 and 0 bytes, the row takes
            // 11 + 5 + 2 + 4 + 2 = 24 bytes.
            n += varBytes + 2 + 2 * size_t(layout_.varCount) + 2;
        }
        return n;
    }
    size_t n = 1 + layout_.fixedAreaSize + maskBytes_;
    if (layout_.varCount > 0) {
        size_t varEnd = 1 + layout_.fixedAreaSize + varBytes;
        n = varEnd + jumpTableEntries(varEnd) + 1 + layout_.varCount + 1 + maskBytes_;
    }
    return n;
}

void RowEncoder::encode(const PreparedRow& row, std::vector<uint8_t>& out) const {
    size_t size = encodedSize(row);
    out.assign(size, 0);
    uint8_t* p = out.data();
    const size_t ncols = layout_.columns.size();
    const size_t nvar = layout_.varCount;
    size_t pos;
    // encodedSize chooses the width of this field by rowJumpTable, so both settings of the format
    // must agree or every later position is shifted.
    if (format_.row.fieldSize == 2) {
        put16(p, uint16_t(ncols));
        pos = 2;
    } else {
        p[0] = uint8_t(ncols);
        pos = 1;
    }
    if (layout_.fixedAreaSize > 0) {
        std::memcpy(p + pos, row.fixed.data(), layout_.fixedAreaSize);
    }
    pos += layout_.fixedAreaSize;
    uint8_t* mask = p + size - maskBytes_;
    for (size_t i = 0; i < ncols; ++i) {
        if (row.present[i]) {
            mask[i / 8] = uint8_t(mask[i / 8] | (1u << (i % 8)));
        }
    }
    // Such a row ends with the mask right after the fixed area; encodedSize has left no room for
    // offsets or a count.
    if (nvar == 0) {
        return;
    }
    // Start of every variable column, then the end of the data (EOD) at index nvar.
    size_t starts[256];
    // A null or empty slot gets the same start as the slot after it; the mask bit tells the two
    // apart.
    for (size_t s = 0; s < nvar; ++s) {
        starts[s] = pos;
        const auto& v = row.var[s];
        if (!v.empty()) {
            std::memcpy(p + pos, v.data(), v.size());
        }
        pos += v.size();
    }
    starts[nvar] = pos;
    if (!format_.has.rowJumpTable) {
        // EOD, then the offsets from the last column down to the first, then their count.
        for (size_t k = 0; k <= nvar; ++k) {
            put16(p + pos + 2 * k, uint16_t(starts[nvar - k]));
        }
        put16(p + pos + 2 * (nvar + 1), uint16_t(nvar));
        return;
    }
    // Jet 3: one byte per offset, the 256s being counted by the jump table that sits between
    // the offsets and the column count. Jump j names the first offset (nvar = EOD) at or past
    // 256 * (j + 1); only the last jump may be a placeholder, when EOD itself is below it.
    size_t jumps = jumpTableEntries(pos);
    for (size_t k = 0; k <= nvar; ++k) {
        // Only the low byte is kept: an offset of 300 is stored as 44, and a jump supplies the
        // missing 256.
        p[pos + k] = uint8_t(starts[nvar - k] & 0xFF);
    }
    uint8_t* countAt = p + size - maskBytes_ - 1;
    *countAt = uint8_t(nvar);
    for (size_t j = 0; j < jumps; ++j) {
        size_t limit = 256 * (j + 1);
        size_t first = nvar + 1;
        for (size_t k = 0; k <= nvar; ++k) {
            if (starts[k] >= limit) {
                first = k;
                break;
            }
        }
        if (first > nvar) {
            if (j + 1 != jumps) {
                throw JetError("a row of table '" + layout_.name +
                               "' cannot be laid out in the Access 97 format (too many variable "
                               "columns after a short data part)");
            }
            first = 0xFF;
        }
        // Jumps run backwards from the count, the first one directly before it. With starts 10 and
        // 200 and the EOD at 300, the single jump names index 2, the EOD.
        countAt[-1 - int(j)] = uint8_t(first);
    }
}

}  // namespace velunder::jet
