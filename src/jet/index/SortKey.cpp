#include "jet/index/SortKey.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "jet/format/ExtendedDate.h"
#include "jet/format/JetError.h"
#include "jet/text/Collation.h"

namespace velunder::jet {
namespace {

[[noreturn]] void wrongValue(const KeyColumn& col, const char* what) {
    throw JetError(fmt::format("index column \"{}\" ({}): expected {} value for its key", col.name,
                               columnTypeName(col.type), what));
}

template <typename T>
const T& expect(const KeyColumn& col, const Value& v, const char* what) {
    if (const T* p = std::get_if<T>(&v)) {
        return *p;
    }
    wrongValue(col, what);
}

void invert(Bytes& key, size_t from) {
    for (size_t i = from; i < key.size(); ++i) {
        key[i] = static_cast<uint8_t>(~key[i]);
    }
}

template <typename U>
void putBigEndian(Bytes& key, U v) {
    for (int shift = (sizeof(U) - 1) * 8; shift >= 0; shift -= 8) {
        key.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
}

// Two's complement integers: big-endian with the sign bit inverted.
template <typename U>
void putInteger(Bytes& key, U bits, bool ascending) {
    const size_t from = key.size();
    putBigEndian(key, bits);
    key[from] ^= 0x80;
    if (!ascending) {
        invert(key, from);
    }
}

// IEEE numbers: positive values get the sign bit set, negative ones are inverted whole.
template <typename U>
void putFloating(Bytes& key, U bits, bool ascending) {
    const size_t from = key.size();
    putBigEndian(key, bits);
    const bool negative = (key[from] & 0x80) != 0;
    if (!negative) {
        key[from] ^= 0x80;
    }
    if (negative == ascending) {
        invert(key, from);
    }
}

// Binary and GUID values: groups of 8 bytes, each followed by 9 when more follow; the last
// group is zero-padded and followed by its real length. Descending inverts everything except
// the 9s between groups.
void putBinary(Bytes& key, std::span<const uint8_t> data, bool ascending) {
    size_t pos = 0;
    while (data.size() - pos > 8) {
        for (size_t i = 0; i < 8; ++i) {
            key.push_back(ascending ? data[pos + i] : static_cast<uint8_t>(~data[pos + i]));
        }
        key.push_back(9);
        pos += 8;
    }
    const size_t rest = data.size() - pos;
    if (rest == 0) {
        return;
    }
    const size_t from = key.size();
    key.insert(key.end(), data.begin() + pos, data.end());
    key.insert(key.end(), 8 - rest, 0);
    key.push_back(static_cast<uint8_t>(rest));
    if (!ascending) {
        invert(key, from);
    }
}

// Decimal as Access 2000 orders it: the sign byte and the 128-bit magnitude, big-endian,
// inverted when negative in ascending order (or positive in descending), then the first byte
// forced to 00 for negative and FF for positive values. This keeps the known quirk of Jet 4
// that descending decimal keys do not sort in value order.
void putDecimal(Bytes& key, const StoredDecimal& d, bool ascending) {
    const size_t from = key.size();
    key.push_back(d.negative ? 0x80 : 0x00);
    for (int w = 3; w >= 0; --w) {
        putBigEndian(key, d.magnitude[static_cast<size_t>(w)]);
    }
    if (d.negative == ascending) {
        invert(key, from);
    }
    key[from] = d.negative ? 0x00 : 0xFF;
}

void putText(Bytes& key, const KeyColumn& col, const std::string& text, bool ascending,
             TextSortOrder order) {
    // One unit more than is indexed, so that truncation happens where the collation decides.
    try {
        if (order == TextSortOrder::General || order == TextSortOrder::General2010) {
            std::array<char16_t, kMaxIndexedTextChars + 1> units;
            const size_t n = utf8ToUtf16Prefix(text, units);
            const std::u16string_view view(units.data(), n);
            if (order == TextSortOrder::General) {
                appendGeneralTextKey(key, view, ascending);
            } else {
                appendGeneral2010TextKey(key, view, ascending);
            }
        } else {
            std::array<uint8_t, kMaxIndexedTextChars + 1> bytes;
            const size_t n = utf8ToCp1252Prefix(text, bytes);
            appendGeneral97TextKey(key, std::span<const uint8_t>(bytes.data(), n), ascending);
        }
    } catch (const JetError& e) {
        throw JetError(e, fmt::format("text index column \"{}\": {}", col.name, e.message()));
    }
}

}  // namespace

void appendKeyColumn(Bytes& key, const KeyColumn& col, const Value& v, TextSortOrder order) {
    const bool asc = col.ascending;
    if (col.type == ColumnType::Boolean) {
        const bool yes = isNull(v) ? false : expect<bool>(col, v, "a yes/no");
        key.push_back(asc ? kKeyAscendingValue : kKeyDescendingValue);
        key.push_back((yes == asc) ? 0x00 : 0xFF);
        return;
    }
    if (!isIndexableType(col.type)) {
        throw JetError(fmt::format("index column \"{}\": a {} column cannot be indexed", col.name,
                                   columnTypeName(col.type)));
    }
    if (isNull(v)) {
        key.push_back(asc ? kKeyAscendingNull : kKeyDescendingNull);
        return;
    }
    const size_t flagAt = key.size();
    key.push_back(asc ? kKeyAscendingValue : kKeyDescendingValue);
    switch (col.type) {
        case ColumnType::Byte: {
            const uint8_t b = expect<uint8_t>(col, v, "a byte");
            key.push_back(asc ? b : static_cast<uint8_t>(~b));
            break;
        }
        case ColumnType::Integer:
            putInteger(key, static_cast<uint16_t>(expect<int16_t>(col, v, "an integer")), asc);
            break;
        case ColumnType::Long:
            putInteger(key, static_cast<uint32_t>(expect<int32_t>(col, v, "a long integer")), asc);
            break;
        case ColumnType::Currency:
            putInteger(key, static_cast<uint64_t>(expect<Currency>(col, v, "a currency").scaled),
                       asc);
            break;
        case ColumnType::Single:
            putFloating(key, std::bit_cast<uint32_t>(expect<float>(col, v, "a single")), asc);
            break;
        case ColumnType::Double:
            putFloating(key, std::bit_cast<uint64_t>(expect<double>(col, v, "a double")), asc);
            break;
        case ColumnType::DateTime:
            putFloating(key, std::bit_cast<uint64_t>(expect<DateTime>(col, v, "a date/time").days),
                        asc);
            break;
        case ColumnType::Guid:
            putBinary(key, expect<Guid>(col, v, "a replication ID").bytes, asc);
            break;
        case ColumnType::Binary:
            putBinary(key, expect<Bytes>(col, v, "a binary"), asc);
            break;
        case ColumnType::Numeric:
            putDecimal(key, expect<StoredDecimal>(col, v, "a decimal"), asc);
            break;
        case ColumnType::BigInt:
            putInteger(key, static_cast<uint64_t>(expect<int64_t>(col, v, "a large number")), asc);
            break;
        case ColumnType::DateTimeExt: {
            // The key is made of the stored text, under the binary rule.
            const auto& d = expect<DateTimeExt>(col, v, "a date/time extended");
            if (!validExtendedDate(d)) {
                key.resize(flagAt);
                throw JetError(
                    fmt::format("index column \"{}\": the date/time extended value "
                                "lies outside the years 1 to 9999",
                                col.name));
            }
            const auto stored = storedExtendedDate(d);
            putBinary(key, Bytes(stored.begin(), stored.end()), asc);
            break;
        }
        case ColumnType::Complex:
            putInteger(key, static_cast<uint32_t>(expect<ComplexId>(col, v, "a complex value").id),
                       asc);
            break;
        case ColumnType::Text:
        case ColumnType::Memo:
            putText(key, col, expect<std::string>(col, v, "a text"), asc,
                    col.textOrder.value_or(order));
            break;
        default:
            key.resize(flagAt);
            throw JetError(fmt::format("index column \"{}\": a {} column cannot be indexed",
                                       col.name, columnTypeName(col.type)));
    }
}

Bytes makeIndexKey(std::span<const KeyColumn> columns, std::span<const Value> values,
                   TextSortOrder order) {
    if (columns.size() != values.size()) {
        throw JetError(fmt::format("index key: {} values given for {} columns", values.size(),
                                   columns.size()));
    }
    Bytes key;
    for (size_t i = 0; i < columns.size(); ++i) {
        appendKeyColumn(key, columns[i], values[i], order);
    }
    return key;
}

}  // namespace velunder::jet
