#pragma once

// Column types and cell values of the Jet engine, shared by the reading and writing sides.
// Layout: docs/format.md#values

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
    Ole = 0x0B,          // long binary
    Memo = 0x0C,         // long text
    Guid = 0x0F,         // replication ID
    Numeric = 0x10,      // decimal, 17 bytes
    Complex = 0x12,      // attachment, multi-value or version history: the row holds a 4-byte id
                         // of its values, which a hidden table keeps
    BigInt = 0x13,       // Large Number: int64
    DateTimeExt = 0x14,  // Date/Time Extended: 42 ASCII bytes, days, seconds and 100 ns units
};

// What the engine knows of each column type, one row per type: adding a type starts here.
struct TypeFacts {
    ColumnType type;
    const char* name;    // as messages and `schema` show it
    uint16_t fixedSize;  // bytes in a row's fixed area; 0 for Boolean (the null-mask bit is the
                         // value) and for the variable-length types
    bool variable;       // stored in the row's variable part
    bool longValue;      // stored through a long-value reference (memo, OLE)
    bool indexable;      // may be a column of an index
};

inline constexpr TypeFacts kTypeFacts[] = {
    {ColumnType::Boolean, "Boolean", 0, false, false, true},
    {ColumnType::Byte, "Byte", 1, false, false, true},
    {ColumnType::Integer, "Integer", 2, false, false, true},
    {ColumnType::Long, "Long Integer", 4, false, false, true},
    {ColumnType::Currency, "Currency", 8, false, false, true},
    {ColumnType::Single, "Single", 4, false, false, true},
    {ColumnType::Double, "Double", 8, false, false, true},
    {ColumnType::DateTime, "DateTime", 8, false, false, true},
    {ColumnType::Binary, "Binary", 0, true, false, true},
    {ColumnType::Text, "Text", 0, true, false, true},
    {ColumnType::Ole, "OLE", 0, true, true, false},
    {ColumnType::Memo, "Memo", 0, true, true, true},
    {ColumnType::Guid, "Replication ID", 16, false, false, true},
    {ColumnType::Numeric, "Numeric", 17, false, false, true},
    {ColumnType::Complex, "Complex", 4, false, false, true},
    {ColumnType::BigInt, "Large Number", 8, false, false, true},
    {ColumnType::DateTimeExt, "Date/Time Extended", 42, false, false, true},
};

// The facts of a stored type code, or null for a code the engine does not know.
constexpr const TypeFacts* findTypeFacts(uint8_t code) {
    for (const TypeFacts& f : kTypeFacts) {
        if (uint8_t(f.type) == code) {
            return &f;
        }
    }
    return nullptr;
}

constexpr bool isKnownType(ColumnType type) {
    return findTypeFacts(uint8_t(type)) != nullptr;
}

constexpr const char* columnTypeName(ColumnType type) {
    const TypeFacts* f = findTypeFacts(uint8_t(type));
    return f ? f->name : "Unknown";
}

constexpr uint16_t fixedSizeOf(ColumnType type) {
    const TypeFacts* f = findTypeFacts(uint8_t(type));
    return f ? f->fixedSize : 0;
}

constexpr bool isVariableType(ColumnType type) {
    const TypeFacts* f = findTypeFacts(uint8_t(type));
    return f && f->variable;
}

constexpr bool isLongValueType(ColumnType type) {
    const TypeFacts* f = findTypeFacts(uint8_t(type));
    return f && f->longValue;
}

constexpr bool isIndexableType(ColumnType type) {
    const TypeFacts* f = findTypeFacts(uint8_t(type));
    return f && f->indexable;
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

// A Decimal (Numeric) value in the form the file stores it: sign and 96..128-bit magnitude of the
// unscaled integer; the scale comes from the column. `magnitude` holds the little-endian 32-bit
// words, least significant first. The exact number it stands for is a velunder::Decimal
// (exactDecimal and storedDecimal in ValueText.h convert).
struct StoredDecimal {
    bool negative = false;
    std::array<uint32_t, 4> magnitude{};
    uint8_t scale = 0;
    bool operator==(const StoredDecimal&) const = default;
};

// Replication ID in its canonical textual byte order (as in
// "{00112233-4455-6677-8899-AABBCCDDEEFF}").
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

// Date/Time Extended: a day of the proleptic Gregorian calendar counted from 0001-01-01 (day 0),
// the second of that day and the 100-nanosecond units of that second, as Access stores them.
struct DateTimeExt {
    int64_t days = 0;
    uint32_t seconds = 0;  // 0 to 86399
    uint32_t ticks = 0;    // 0 to 9,999,999
    uint8_t digits = 7;    // the fraction digits the stored form names (always 7 so far)
    bool operator==(const DateTimeExt&) const = default;
};

// The value a complex (attachment, multi-value, version history) column holds in its row: the
// id under which the column's hidden table keeps this row's values.
struct ComplexId {
    int32_t id = 0;
    bool operator==(const ComplexId&) const = default;
};

using Bytes = std::vector<uint8_t>;

// One cell. Text is UTF-8. Integer kinds keep their width so a writer can check ranges; int64_t
// is a Large Number.
using Value =
    std::variant<Null, bool, uint8_t, int16_t, int32_t, Currency, float, double, DateTime,
                 std::string, Bytes, Guid, StoredDecimal, int64_t, DateTimeExt, ComplexId>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<Null>(v);
}

}  // namespace velunder::jet
