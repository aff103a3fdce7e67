#include "jet/table/RowCodec.h"

#include <cstring>
#include <string>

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
            // Stored as Windows does in memory: the first three groups little-endian.
            static constexpr uint8_t order[16] = {3, 2, 1,  0,  5,  4,  7,  6,
                                                  8, 9, 10, 11, 12, 13, 14, 15};
            Guid g;
            for (size_t i = 0; i < 16; ++i) {
                g.bytes[i] = p[order[i]];
            }
            return g;
        }
        case ColumnType::Numeric: {
            need(17);
            // Sign byte, then four little-endian words, most significant first.
            Decimal d;
            d.negative = (p[0] & 0x80) != 0;
            for (size_t w = 0; w < 4; ++w) {
                d.magnitude[3 - w] = le32(p + 1 + 4 * w);
            }
            d.scale = scale;
            return d;
        }
        default:
            throw JetError(std::string("type ") + columnTypeName(type) +
                           " is not a fixed-size type");
    }
}

RowDecoder::RowDecoder(const TableDef& table, const Format& format, const TextDecoder& text)
    : table_(table), format_(format), text_(text) {
    for (const auto& c : table.columns) {
        if (!c.knownType()) {
            throw JetError("table '" + table.name + "', " +
                           columnError(c, "type code " + std::to_string(c.typeCode) +
                                              " is not a Jet 3/4 column type"));
        }
        if (!c.isFixed()) {
            hasVariable_ = true;
        }
    }
}

RowFields RowDecoder::crack(std::span<const uint8_t> row) const {
    const size_t L = row.size();
    const size_t fs = format_.rowFieldSize;
    const bool jet3 = format_.version == JetVersion::Jet3;
    auto bad = [&](const std::string& what) {
        return JetError("row of " + std::to_string(L) + " bytes: " + what);
    };
    if (L < fs + 1) {
        throw bad("too short for its column count and null mask");
    }
    RowFields f;
    f.columnCount = jet3 ? row[0] : le16(row.data());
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
    f.varCount = jet3 ? row[countAt] : le16(row.data() + countAt);
    f.varOffsets.resize(f.varCount + 1);
    if (!jet3) {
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

void RowDecoder::decode(std::span<const uint8_t> row, LongValueReader& lv,
                        std::vector<Value>& out) {
    RowFields f = crack(row);
    out.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDef& c = table_.columns[i];
        Value& v = out[i];
        bool nn = notNull(row, f, c);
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
        if (c.typeCode == kTypeSystemBinary) {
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
            throw JetError(columnError(c, e.what()));
        }
    }
}

}  // namespace velunder::jet
