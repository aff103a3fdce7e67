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

namespace velunder::jet {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint32_t kMaxLongValue = 0x3FFFFFFF;

std::optional<int64_t> integerOf(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    if (auto* x = std::get_if<uint8_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int16_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int32_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int64_t>(&v)) {
        return *x;
    }
    double d;
    if (auto* x = std::get_if<double>(&v)) {
        d = *x;
    } else if (auto* f = std::get_if<float>(&v)) {
        d = *f;
    } else {
        return std::nullopt;
    }
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
        return int64_t(d);
    }
    return std::nullopt;
}

std::optional<double> doubleOf(const Value& v) {
    if (auto* x = std::get_if<double>(&v)) {
        return *x;
    }
    if (auto* f = std::get_if<float>(&v)) {
        return double(*f);
    }
    if (auto i = integerOf(v)) {
        return double(*i);
    }
    return std::nullopt;
}

U128 magnitudeOf(const StoredDecimal& d) {
    return (U128(d.magnitude[3]) << 96) | (U128(d.magnitude[2]) << 64) |
           (U128(d.magnitude[1]) << 32) | U128(d.magnitude[0]);
}

// An exact number as a decimal of its own scale; none for floating-point numbers.
std::optional<StoredDecimal> exactDecimalOf(const Value& v) {
    StoredDecimal d;
    if (auto* x = std::get_if<StoredDecimal>(&v)) {
        return *x;
    }
    if (auto* cur = std::get_if<Currency>(&v)) {
        d.negative = cur->scaled < 0;
        uint64_t a = d.negative ? uint64_t(0) - uint64_t(cur->scaled) : uint64_t(cur->scaled);
        d.magnitude = {uint32_t(a), uint32_t(a >> 32), 0, 0};
        d.scale = 4;
        return d;
    }
    if (auto i = integerOf(v);
        i && !std::holds_alternative<double>(v) && !std::holds_alternative<float>(v)) {
        d.negative = *i < 0;
        uint64_t a = d.negative ? uint64_t(0) - uint64_t(*i) : uint64_t(*i);
        d.magnitude = {uint32_t(a), uint32_t(a >> 32), 0, 0};
        return d;
    }
    return std::nullopt;
}

// A calculated column's result wrapped as Access stores it: 16 bytes it keeps for itself (zero
// in a new row), the result's length, the result, 3 more bytes.
constexpr size_t kCalculatedHead = 16;
constexpr size_t kCalculatedTail = 3;

void wrapCalculated(const std::vector<uint8_t>& result, std::vector<uint8_t>& out) {
    out.assign(kCalculatedHead, 0);
    append32(out, uint32_t(result.size()));
    appendBytes(out, result.data(), result.size());
    out.resize(out.size() + kCalculatedTail, 0);
}

U128 pow10(int n) {
    U128 r = 1;
    while (n-- > 0) {
        r *= 10;
    }
    return r;
}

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

RowEncoder::RowEncoder(const TableLayout& layout, const Format& format)
    : layout_(layout),
      format_(format),
      maskBytes_((layout.columns.size() + 7) / 8),
      rng_(std::random_device{}()) {
    for (const ColumnLayout& c : layout.columns) {
        where_.push_back("column '" + c.design.name + "' of table '" + layout.name + "'");
    }
}

// Text conversions take this description on every value, so it is not rebuilt for each.
const std::string& RowEncoder::where(const ColumnLayout& c) const {
    return where_.at(static_cast<size_t>(&c - layout_.columns.data()));
}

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
    row.fixed.assign(layout_.fixedAreaSize, 0);
    row.present.assign(cols.size(), 0);
    row.var.resize(layout_.varCount);
    row.lvInline.assign(layout_.varCount, 0);
    row.usedAutoLong = false;
    row.complexId = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnLayout& c = cols[i];
        const Value& v = values[i];
        if (isNull(v)) {
            if (c.design.type == ColumnType::Boolean && c.fixed) {
                continue;  // a yes/no column is never null: No
            }
            if (c.design.autoIncrement && c.design.type == ColumnType::Long) {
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
                at[7] = uint8_t((at[7] & 0x0F) | 0x40);
                at[8] = uint8_t((at[8] & 0x3F) | 0x80);
                row.present[i] = 1;
                continue;
            }
            if (c.design.required) {
                throw JetError(where(c) + " is required and cannot be NULL");
            }
            if (!c.fixed) {
                row.var[c.varIndex].clear();
            }
            continue;
        }
        row.present[i] = 1;
        if (c.fixed) {
            prepareFixed(c, v, row.fixed.data() + c.fixedOffset, row);
            if (c.design.type == ColumnType::Boolean) {
                row.present[i] = std::get_if<bool>(&v) ? (*std::get_if<bool>(&v) ? 1 : 0)
                                                       : (integerOf(v).value_or(0) != 0 ? 1 : 0);
            }
        } else {
            prepareVar(c, v, row.var[c.varIndex]);
        }
    }
}

void RowEncoder::prepareFixedText(const ColumnLayout& c, const Value& v, uint8_t* at) {
    auto* s = std::get_if<std::string>(&v);
    if (!s) {
        refuse(c, v, "a text column takes text");
    }
    if (s->empty() && !c.design.allowZeroLength.value_or(true)) {
        throw JetError(where(c) + " does not allow zero-length text");
    }
    // Never compressed: the value fills its place in the fixed area, the rest is spaces.
    const size_t chars = c.design.length;
    size_t used = 0;
    if (format_.has.unicodeText) {
        utf8ToUtf16(*s, units_, where(c));
        used = units_.size();
        if (used <= chars) {
            units_.resize(chars, u' ');
            for (size_t i = 0; i < chars; ++i) {
                put16(at + 2 * i, units_[i]);
            }
        }
    } else {
        std::vector<uint8_t> bytes;
        utf8ToCp1252(*s, bytes, where(c));
        used = bytes.size();
        if (used <= chars) {
            bytes.resize(chars, ' ');
            std::memcpy(at, bytes.data(), chars);
        }
    }
    if (used > chars) {
        refuse(c, v, fmt::format("the text has {} characters, the column holds {}", used, chars));
    }
}

std::string paddedFixedText(const std::string& text, const ColumnLayout& c, const Format& format) {
    // Characters as the column counts them: UTF-16 units (Jet 4) or code-page bytes, one per
    // character (Jet 3).
    size_t used = 0;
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
    switch (c.design.type) {
        case ColumnType::Text:
            prepareFixedText(c, v, at);
            return;
        case ColumnType::Binary: {
            // Access's object storage: every value fills its place whole, so a shorter one
            // would come back padded, another value than was given.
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
        case ColumnType::Boolean:
            if (!std::holds_alternative<bool>(v) && !integerOf(v)) {
                refuse(c, v, "a yes/no column takes true or false");
            }
            return;
        case ColumnType::Byte: {
            auto i = integerOf(v);
            if (!i || *i < 0 || *i > 255) {
                refuse(c, v, "Byte holds whole numbers 0..255");
            }
            at[0] = uint8_t(*i);
            return;
        }
        case ColumnType::Integer: {
            auto i = integerOf(v);
            if (!i || *i < -32768 || *i > 32767) {
                refuse(c, v, "Integer holds whole numbers -32768..32767");
            }
            put16(at, uint16_t(int16_t(*i)));
            return;
        }
        case ColumnType::Long: {
            auto i = integerOf(v);
            if (!i || *i < std::numeric_limits<int32_t>::min() ||
                *i > std::numeric_limits<int32_t>::max()) {
                refuse(c, v, "Long Integer holds whole numbers -2147483648..2147483647");
            }
            put32(at, uint32_t(int32_t(*i)));
            if (c.design.autoIncrement) {
                row.usedAutoLong = true;
                row.autoLong = std::max<int64_t>(row.autoLong, *i);
            }
            return;
        }
        case ColumnType::Complex: {
            // The id that links the row to its values in the column's hidden table.
            const auto* id = std::get_if<ComplexId>(&v);
            const auto i = id ? std::optional<int64_t>(id->id) : integerOf(v);
            if (!i || *i < 0 || *i > std::numeric_limits<int32_t>::max()) {
                refuse(c, v, "a complex column takes the id of its values");
            }
            put32(at, uint32_t(*i));
            row.complexId = std::max(row.complexId, uint32_t(*i));
            return;
        }
        case ColumnType::BigInt: {
            auto i = integerOf(v);
            if (!i) {
                refuse(c, v, "Large Number holds whole numbers");
            }
            put64(at, uint64_t(*i));
            return;
        }
        case ColumnType::Currency: {
            int64_t scaled;
            if (auto* cur = std::get_if<Currency>(&v)) {
                scaled = cur->scaled;
            } else if (auto i = integerOf(v);
                       i && *i >= -922337203685477LL && *i <= 922337203685477LL) {
                scaled = *i * 10000;
            } else if (auto d = doubleOf(v); d && std::isfinite(*d) && std::fabs(*d) < 9.2e14) {
                double s = std::round(*d * 10000.0);
                if (std::fabs(s / 10000.0 - *d) > 1e-9 * std::max(1.0, std::fabs(*d))) {
                    refuse(c, v, "Currency keeps 4 decimals");
                }
                scaled = int64_t(s);
            } else {
                refuse(c, v, "Currency holds -922337203685477.5808..922337203685477.5807");
            }
            put64(at, uint64_t(scaled));
            return;
        }
        case ColumnType::Single: {
            float f;
            if (auto* x = std::get_if<float>(&v)) {
                f = *x;
            } else if (auto d = doubleOf(v)) {
                f = float(*d);
                if (std::isfinite(*d) && double(f) != *d) {
                    refuse(c, v, "the number has more precision than a Single keeps");
                }
            } else {
                refuse(c, v, "Single takes a number");
            }
            putFloat(at, f);
            return;
        }
        case ColumnType::Double: {
            auto d = doubleOf(v);
            if (!d) {
                refuse(c, v, "Double takes a number");
            }
            putDouble(at, *d);
            return;
        }
        case ColumnType::DateTime: {
            double days;
            if (auto* dt = std::get_if<DateTime>(&v)) {
                days = dt->days;
            } else if (auto* d = std::get_if<double>(&v)) {
                days = *d;
            } else {
                refuse(c, v, "Date/Time takes a date");
            }
            if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) {
                refuse(c, v, "dates run from the year 100 to 9999");
            }
            putDouble(at, days);
            return;
        }
        case ColumnType::Guid: {
            auto* g = std::get_if<Guid>(&v);
            if (!g) {
                refuse(c, v, "Replication ID takes a GUID");
            }
            for (size_t k = 0; k < 16; ++k) {
                at[k] = g->bytes[kGuidStoredOrder[k]];
            }
            return;
        }
        case ColumnType::Numeric: {
            const auto exact = exactDecimalOf(v);
            if (!exact) {
                refuse(c, v, "Decimal takes an exact number");
            }
            const StoredDecimal& d = *exact;
            U128 m = magnitudeOf(d);
            if (d.scale > 28) {
                refuse(c, v, "scale above 28");
            }
            if (d.scale < c.design.scale) {
                U128 f = pow10(c.design.scale - d.scale);
                if (m > (~U128(0)) / f) {
                    refuse(c, v, fmt::format("more than {} digits", c.design.precision));
                }
                m *= f;
            } else if (d.scale > c.design.scale) {
                U128 f = pow10(d.scale - c.design.scale);
                if (m % f != 0) {
                    refuse(c, v, fmt::format("more than {} decimals", c.design.scale));
                }
                m /= f;
            }
            if (m >= pow10(c.design.precision)) {
                refuse(c, v,
                       fmt::format("more than {} digits (precision {}, scale {})",
                                   c.design.precision, c.design.precision, c.design.scale));
            }
            at[0] = d.negative && m != 0 ? 0x80 : 0x00;
            // The 128-bit magnitude as four little-endian words, most significant word first.
            for (int w = 0; w < 4; ++w) {
                put32(at + 1 + 4 * w, uint32_t(m >> (32 * (3 - w))));
            }
            return;
        }
        case ColumnType::DateTimeExt: {
            auto* d = std::get_if<DateTimeExt>(&v);
            if (!d) {
                refuse(c, v, "Date/Time Extended takes a date");
            }
            if (!validExtendedDate(*d)) {
                refuse(c, v, "dates run from the year 1 to 9999");
            }
            const auto stored = storedExtendedDate(*d);
            std::copy(stored.begin(), stored.end(), at);
            return;
        }
        default:
            refuse(c, v, "internal: not a fixed-size type");
    }
}

// Plain ASCII text that the column compresses is its own compressed form: one byte a character
// behind the marker, with no UTF-16 in between. Anything else (other characters, a NUL, a length
// outside the compressed range, too long for the column) takes the general way.
bool RowEncoder::encodeAsciiText(std::string_view s, const ColumnLayout& c,
                                 std::vector<uint8_t>& out) const {
    if ((c.extFlags & kColumnExtCompressed) == 0 || !isCompressibleLength(s.size()) ||
        (c.design.type == ColumnType::Text && s.size() > c.design.length)) {
        return false;
    }
    for (char ch : s) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0 || b >= 0x80) {
            return false;
        }
    }
    out.resize(s.size() + 2);
    std::copy(kCompressedTextMarker.begin(), kCompressedTextMarker.end(), out.begin());
    std::memcpy(out.data() + 2, s.data(), s.size());
    return true;
}

// A calculated decimal keeps the scale of its own result: total length (2 bytes), scale, sign,
// then the magnitude in 12 bytes (16 when it needs them), the leading 4-byte word first when
// there is one, then 8-byte words, each little-endian, the most significant first.
void RowEncoder::prepareCalculatedDecimal(const ColumnLayout& c, const Value& v,
                                          std::vector<uint8_t>& out) const {
    const auto d = exactDecimalOf(v);
    if (!d) {
        refuse(c, v, "Decimal takes an exact number");
    }
    if (d->scale > 28) {
        refuse(c, v, "scale above 28");
    }
    const U128 m = magnitudeOf(*d);
    const bool wide = (m >> 96) != 0;
    const size_t bytes = wide ? 16 : 12;
    out.clear();
    append16(out, uint16_t(bytes + 2));
    append8(out, d->scale);
    append8(out, d->negative && m != 0 ? 1 : 0);
    if (!wide) {
        append32(out, uint32_t(m >> 64));
    } else {
        append32(out, uint32_t(m >> 64));
        append32(out, uint32_t(m >> 96));
    }
    append32(out, uint32_t(m));
    append32(out, uint32_t(m >> 32));
}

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
            utf8ToUtf16(*s, units_, where(c));
            if (c.design.type == ColumnType::Text && units_.size() > c.design.length) {
                refuse(c, v,
                       fmt::format("the text has {} characters, the column holds {}", units_.size(),
                                   c.design.length));
            }
            // Access keeps a text result in the compressed form where that saves room, a long
            // text result never.
            encodeUnicodeText(units_, c.design.type == ColumnType::Text, result);
            break;
        }
        case ColumnType::Boolean: {
            auto* b = std::get_if<bool>(&v);
            const auto i = integerOf(v);
            if (!b && !i) {
                refuse(c, v, "a yes/no column takes true or false");
            }
            result.push_back((b ? *b : *i != 0) ? 0xFF : 0x00);
            break;
        }
        case ColumnType::Numeric:
            prepareCalculatedDecimal(c, v, result);
            break;
        default: {
            result.assign(fixedSizeOf(c.design.type), 0);
            PreparedRow unused;
            prepareFixed(c, v, result.data(), unused);
            break;
        }
    }
    wrapCalculated(result, out);
}

void RowEncoder::prepareVar(const ColumnLayout& c, const Value& v, std::vector<uint8_t>& out) {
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
        if (format_.has.unicodeText) {
            if (encodeAsciiText(*s, c, out)) {
                return;
            }
            utf8ToUtf16(*s, units_, where(c));
            if (t == ColumnType::Text && units_.size() > c.design.length) {
                refuse(c, v,
                       fmt::format("the text has {} characters, the column holds {}", units_.size(),
                                   c.design.length));
            }
            encodeUnicodeText(units_, (c.extFlags & kColumnExtCompressed) != 0, out);
        } else {
            utf8ToCp1252(*s, out, where(c));
            if (t == ColumnType::Text && out.size() > c.design.length) {
                refuse(c, v,
                       fmt::format("the text has {} characters, the column holds {}", out.size(),
                                   c.design.length));
            }
        }
    } else {
        const Bytes* b = std::get_if<Bytes>(&v);
        if (b) {
            out.assign(b->begin(), b->end());
        } else if (auto* s = std::get_if<std::string>(&v)) {
            out.assign(s->begin(), s->end());
        } else {
            refuse(c, v, "a binary column takes bytes");
        }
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
    if (nvar == 0) {
        return;
    }
    // Start of every variable column, then the end of the data (EOD) at index nvar.
    size_t starts[256];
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
        countAt[-1 - int(j)] = uint8_t(first);
    }
}

}  // namespace velunder::jet
