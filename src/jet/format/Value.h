#pragma once

// Column types and cell values of the Jet engine, shared by the reading and writing sides.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velunder::jet {

// Type codes as stored in a column descriptor.
enum class ColumnType : uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,   // 16-bit
    Long = 0x04,      // 32-bit
    Currency = 0x05,  // int64, value x 10,000
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,  // double: days since 1899-12-30
    Binary = 0x09,    // up to 255 bytes
    Text = 0x0A,
    Ole = 0x0B,      // long binary
    Memo = 0x0C,     // long text
    Guid = 0x0F,     // replication ID
    Numeric = 0x10,  // decimal, 17 bytes
};

const char* columnTypeName(ColumnType t);

// Bytes a value of a fixed-size type takes in a row's fixed area; 0 for Boolean (the null-mask
// bit is the value) and for the variable-length types.
constexpr uint16_t fixedSizeOf(ColumnType type) {
    switch (type) {
        case ColumnType::Byte:
            return 1;
        case ColumnType::Integer:
            return 2;
        case ColumnType::Long:
        case ColumnType::Single:
            return 4;
        case ColumnType::Currency:
        case ColumnType::Double:
        case ColumnType::DateTime:
            return 8;
        case ColumnType::Guid:
            return 16;
        case ColumnType::Numeric:
            return 17;
        case ColumnType::Boolean:
        case ColumnType::Binary:
        case ColumnType::Text:
        case ColumnType::Ole:
        case ColumnType::Memo:
            return 0;
    }
    return 0;
}

struct Null {
    bool operator==(const Null&) const = default;
};

// Currency: the stored integer, i.e. the value times 10,000, so no rounding ever happens.
struct Currency {
    int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// Date/time as Jet stores it: days since 1899-12-30, the fraction being the time of day.
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

// Decimal/numeric: sign and 96..128-bit magnitude of the unscaled integer; the scale comes from the
// column. `magnitude` holds the little-endian 32-bit words, least significant first.
struct Decimal {
    bool negative = false;
    std::array<uint32_t, 4> magnitude{};
    uint8_t scale = 0;
    bool operator==(const Decimal&) const = default;
};

// Replication ID in its canonical textual byte order (as in
// "{00112233-4455-6677-8899-AABBCCDDEEFF}").
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

using Bytes = std::vector<uint8_t>;

// One cell. Text is UTF-8. Integer kinds keep their width so a writer can check ranges.
using Value = std::variant<Null, bool, uint8_t, int16_t, int32_t, Currency, float, double, DateTime,
                           std::string, Bytes, Guid, Decimal>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<Null>(v);
}

}  // namespace velunder::jet
