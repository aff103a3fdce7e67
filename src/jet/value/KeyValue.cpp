#include "jet/value/KeyValue.h"

#include <fmt/format.h>

#include <bit>

#include "jet/format/ExtendedDate.h"
#include "jet/format/JetError.h"

namespace velunder::jet {
namespace {

[[noreturn]] void wrongValue(ColumnType type, std::string_view column, const char* what) {
    throw JetError(fmt::format("index column \"{}\" ({}): expected {} value for its key", column,
                               columnTypeName(type), what));
}

template <typename T>
const T& expect(ColumnType type, std::string_view column, const Value& v, const char* what) {
    if (const T* p = std::get_if<T>(&v)) {
        return *p;
    }
    wrongValue(type, column, what);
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

}  // namespace

void appendValueKey(Bytes& key, ColumnType type, const Value& v, bool ascending,
                    std::string_view column) {
    switch (type) {
        case ColumnType::Byte: {
            const uint8_t b = expect<uint8_t>(type, column, v, "a byte");
            key.push_back(ascending ? b : static_cast<uint8_t>(~b));
            break;
        }
        case ColumnType::Integer:
            putInteger(key, static_cast<uint16_t>(expect<int16_t>(type, column, v, "an integer")),
                       ascending);
            break;
        case ColumnType::Long:
            putInteger(key,
                       static_cast<uint32_t>(expect<int32_t>(type, column, v, "a long integer")),
                       ascending);
            break;
        case ColumnType::Currency:
            putInteger(
                key, static_cast<uint64_t>(expect<Currency>(type, column, v, "a currency").scaled),
                ascending);
            break;
        case ColumnType::Single:
            putFloating(key, std::bit_cast<uint32_t>(expect<float>(type, column, v, "a single")),
                        ascending);
            break;
        case ColumnType::Double:
            putFloating(key, std::bit_cast<uint64_t>(expect<double>(type, column, v, "a double")),
                        ascending);
            break;
        case ColumnType::DateTime:
            putFloating(
                key, std::bit_cast<uint64_t>(expect<DateTime>(type, column, v, "a date/time").days),
                ascending);
            break;
        case ColumnType::Guid:
            putBinary(key, expect<Guid>(type, column, v, "a replication ID").bytes, ascending);
            break;
        case ColumnType::Binary:
            putBinary(key, expect<Bytes>(type, column, v, "a binary"), ascending);
            break;
        case ColumnType::Numeric:
            putDecimal(key, expect<StoredDecimal>(type, column, v, "a decimal"), ascending);
            break;
        case ColumnType::BigInt:
            putInteger(key,
                       static_cast<uint64_t>(expect<int64_t>(type, column, v, "a large number")),
                       ascending);
            break;
        case ColumnType::DateTimeExt: {
            // The key is made of the stored text, under the binary rule.
            const auto& d = expect<DateTimeExt>(type, column, v, "a date/time extended");
            if (!validExtendedDate(d)) {
                throw JetError(
                    fmt::format("index column \"{}\": the date/time extended value "
                                "lies outside the years 1 to 9999",
                                column));
            }
            const auto stored = storedExtendedDate(d);
            putBinary(key, Bytes(stored.begin(), stored.end()), ascending);
            break;
        }
        case ColumnType::Complex:
            putInteger(
                key,
                static_cast<uint32_t>(expect<ComplexId>(type, column, v, "a complex value").id),
                ascending);
            break;
        default:
            throw JetError(fmt::format("index column \"{}\": a {} column cannot be indexed", column,
                                       columnTypeName(type)));
    }
}

}  // namespace velunder::jet
