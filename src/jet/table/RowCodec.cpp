#include "jet/table/RowCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "jet/format/Flags.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

// A fixed column of a variable type (fixed-length text in old files) takes its defined length.
size_t storedSize(const ColumnDef& c) {
    const uint16_t size = fixedSizeOf(c.type);
    return size != 0 || c.type == ColumnType::Boolean ? size : c.length;
}

template <typename T>
T fromBytes(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string columnError(const ColumnDef& c, const std::string& what) {
    return "column '" + c.name + "': " + what;
}

// `n` ASCII digits as a number, or -1 when a byte is not a digit.
int64_t asciiNumber(const uint8_t* p, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return -1;
        }
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Date/Time Extended is stored as text: 19 digits of days since 0001-01-01, ':', 19 digits of
// 100-nanosecond units into that day, ':', the number of fraction digits, and a zero byte.
DateTimeExt decodeDateTimeExt(const uint8_t* p) {
    constexpr int64_t kTicksPerDay = 864'000'000'000;
    constexpr int64_t kLastDay = 3'652'058;  // 9999-12-31
    const int64_t days = asciiNumber(p, 19);
    const int64_t units = asciiNumber(p + 20, 19);
    const int64_t digits = asciiNumber(p + 40, 1);
    if (days < 0 || units < 0 || digits < 0 || p[19] != ':' || p[39] != ':' || p[41] != 0 ||
        days > kLastDay || units >= kTicksPerDay) {
        std::string text;
        for (size_t i = 0; i < 41; ++i) {
            text.push_back(p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?');
        }
        throw JetError("the stored Date/Time Extended value '" + text + "' is malformed");
    }
    DateTimeExt d;
    d.days = days;
    d.seconds = static_cast<uint32_t>(units / 10'000'000);
    d.ticks = static_cast<uint32_t>(units % 10'000'000);
    d.digits = static_cast<uint8_t>(digits);
    return d;
}

// A calculated column stores its result wrapped: 16 bytes Access keeps for itself, the result's
// length (4 bytes) and the result, then 3 more bytes.
constexpr size_t kCalculatedLengthAt = 16;
constexpr size_t kCalculatedDataAt = 20;

std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> b) {
    if (b.size() < kCalculatedDataAt) {
        throw JetError("a calculated value of " + std::to_string(b.size()) +
                       " bytes is shorter than its " + std::to_string(kCalculatedDataAt) +
                       "-byte header");
    }
    const uint32_t n = le32(b.data() + kCalculatedLengthAt);
    if (n > b.size() - kCalculatedDataAt) {
        throw JetError("a calculated value claims " + std::to_string(n) + " bytes in " +
                       std::to_string(b.size() - kCalculatedDataAt));
    }
    return b.subspan(kCalculatedDataAt, n);
}

// A calculated Decimal has its own form: total length (2 bytes), scale, sign, then the
// magnitude with its leading zero bytes cut: an optional 4-byte little-endian word (the most
// significant) and 8-byte little-endian words, most significant first.
StoredDecimal decodeCalculatedDecimal(std::span<const uint8_t> b) {
    if (b.size() < 4) {
        throw JetError("a calculated decimal of " + std::to_string(b.size()) +
                       " bytes is too short");
    }
    const uint16_t total = le16(b.data());
    size_t n = (total > 0 ? total : b.size() - 2) - 2;
    n = std::min<size_t>(n / 4 * 4, 16);
    if (4 + n > b.size()) {
        throw JetError("a calculated decimal claims " + std::to_string(n) + " digit bytes in " +
                       std::to_string(b.size() - 4));
    }
    StoredDecimal d;
    d.scale = b[2];
    d.negative = b[3] != 0;
    std::array<uint8_t, 16> be{};  // the magnitude, big-endian, right-aligned
    const uint8_t* p = b.data() + 4;
    size_t at = 16 - n;
    size_t pos = 0;
    if (n % 8 != 0) {
        for (size_t i = 0; i < 4; ++i) {
            be[at + i] = p[3 - i];
        }
        pos = 4;
    }
    for (; pos < n; pos += 8) {
        for (size_t i = 0; i < 8; ++i) {
            be[at + pos + i] = p[pos + 7 - i];
        }
    }
    for (size_t w = 0; w < 4; ++w) {
        const size_t o = 4 * (3 - w);
        d.magnitude[w] = (uint32_t{be[o]} << 24) | (uint32_t{be[o + 1]} << 16) |
                         (uint32_t{be[o + 2]} << 8) | be[o + 3];
    }
    return d;
}

}  // namespace

Value decodeFixedValue(ColumnType type, std::span<const uint8_t> b, uint8_t scale) {
    auto need = [&](size_t n) {
        if (b.size() != n) {
            throw JetError(std::string("a ") + columnTypeName(type) + " value needs " +
                           std::to_string(n) + " bytes, found " + std::to_string(b.size()));
        }
    };
    const uint8_t* p = b.data();
    switch (type) {
        case ColumnType::Boolean:
            need(1);
            return p[0] != 0;
        case ColumnType::Byte:
            need(1);
            return p[0];
        case ColumnType::Integer:
            need(2);
            return static_cast<int16_t>(le16(p));
        case ColumnType::Long:
            need(4);
            return static_cast<int32_t>(le32(p));
        case ColumnType::Currency:
            need(8);
            return Currency{static_cast<int64_t>(le64(p))};
        case ColumnType::Single: {
            need(4);
            uint32_t bits = le32(p);
            return fromBytes<float>(reinterpret_cast<const uint8_t*>(&bits));
        }
        case ColumnType::Double: {
            need(8);
            uint64_t bits = le64(p);
            return fromBytes<double>(reinterpret_cast<const uint8_t*>(&bits));
        }
        case ColumnType::DateTime: {
            need(8);
            uint64_t bits = le64(p);
            return DateTime{fromBytes<double>(reinterpret_cast<const uint8_t*>(&bits))};
        }
        case ColumnType::Guid: {
            need(16);
            Guid g;
            for (size_t i = 0; i < 16; ++i) {
                g.bytes[i] = p[kGuidStoredOrder[i]];
            }
            return g;
        }
        case ColumnType::Numeric: {
            need(17);
            // Sign byte, then four little-endian words, most significant first.
            StoredDecimal d;
            d.negative = (p[0] & 0x80) != 0;
            for (size_t w = 0; w < 4; ++w) {
                d.magnitude[3 - w] = le32(p + 1 + 4 * w);
            }
            d.scale = scale;
            return d;
        }
        case ColumnType::BigInt:
            need(8);
            return static_cast<int64_t>(le64(p));
        case ColumnType::DateTimeExt:
            need(42);
            return decodeDateTimeExt(p);
        case ColumnType::Complex:
            need(4);
            return ComplexId{static_cast<int32_t>(le32(p))};
        default:
            throw JetError(std::string("type ") + columnTypeName(type) +
                           " is not a fixed-size type");
    }
}

RowDecoder::RowDecoder(const TableDef& table, const Format& format, const TextDecoder& text,
                       bool unknownAsBytes)
    : table_(table), format_(format), text_(text) {
    for (const auto& c : table.columns) {
        if (!c.knownType() && !unknownAsBytes) {
            throw JetError("table '" + table.name + "', " +
                           columnError(c, "type code " + std::to_string(c.typeCode) +
                                              " is not a column type of " + format.name));
        }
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
    f.varOffsets.resize(f.varCount + 1);
    if (!format_.has.rowJumpTable) {
        // EOD and the offsets (last column first) sit below the count.
        size_t lowest = 2 * (static_cast<size_t>(f.varCount) + 1);
        if (countAt < fs + lowest) {
            throw bad("its " + std::to_string(f.varCount) + " variable-column offsets do not fit");
        }
        for (size_t i = 0; i <= f.varCount; ++i) {
            f.varOffsets[i] = le16(row.data() + countAt - 2 - 2 * i);
        }
    } else {
        // One jump byte per 256-byte boundary the row crosses; each names the first offset at
        // or past that boundary. The last one is a dummy when the offsets end before it.
        size_t jumps = (L - 1) / 256;
        if (countAt < fs + jumps + 1) {
            throw bad("its jump table does not fit");
        }
        size_t colPtr = countAt - jumps - 1;  // EOD's... offset 0's position, counting down
        if (colPtr < fs + f.varCount) {
            throw bad("its " + std::to_string(f.varCount) + " variable-column offsets do not fit");
        }
        if ((colPtr - f.varCount) / 256 < jumps) {
            --jumps;
        }
        size_t used = 0;
        for (size_t i = 0; i <= f.varCount; ++i) {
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
    return (row[f.nullMaskAt + c.number / 8] >> (c.number % 8)) & 1;
}

std::span<const uint8_t> RowDecoder::fieldBytes(std::span<const uint8_t> row, const RowFields& f,
                                                const ColumnDef& c, bool& present) const {
    present = false;
    if (c.number >= f.columnCount) {
        return {};
    }
    if (c.isFixed()) {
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
        if (longText) {
            lv.read(b, scratch_);
            b = scratch_;
        }
        const auto data = unwrapCalculated(b);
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

void RowDecoder::decode(std::span<const uint8_t> row, LongValueReader& lv,
                        std::vector<Value>& out) {
    RowFields f = crack(row);
    out.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDef& c = table_.columns[i];
        Value& v = out[i];
        bool nn = notNull(row, f, c);
        if (c.isCalculated()) {
            v = decodeCalculated(row, f, c, nn, lv);
            continue;
        }
        if (c.type == ColumnType::Boolean) {
            v = nn;
            continue;
        }
        bool present = false;
        auto b = nn ? fieldBytes(row, f, c, present) : std::span<const uint8_t>{};
        if (!present) {
            v = Null{};
            continue;
        }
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
