#pragma once

// The stored form of each fixed-size column type, both ways, with the range of values each one
// holds: Yes/No, Byte, Integer, Long, Large Number, Currency, Single, Double, Date/Time, Date/Time
// Extended, Replication ID, Decimal and the id of a complex column. Rows, property values and
// calculated results all go through here.
// Layout: docs/format.md#values

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/format/Format.h"
#include "jet/format/Value.h"

namespace velunder::jet {

// Decodes a value of a fixed-size type from exactly its stored bytes. Throws JetError when the
// byte count does not fit the type.
Value decodeFixedValue(ColumnType type, std::span<const uint8_t> bytes, uint8_t scale);

// What a column of a fixed-size type needs to know of itself to store a value.
struct FixedColumn {
    ColumnType type = ColumnType::Long;
    uint8_t precision = 18;  // Decimal only
    uint8_t scale = 0;       // Decimal only
};

// Why a column refuses a value, for the caller to put into its message; nothing when it holds it.
using Refusal = std::optional<std::string>;

// Stores `v` into the fixedSizeOf(type) bytes at `at` (Yes/No: nothing, its value lives in the
// null mask). Whole numbers, floating-point numbers and exact decimals are taken by any number
// column whose range holds them without loss. Fixed-length text has its own rule (TextValue.h).
Refusal storeFixedValue(const FixedColumn& column, const Value& v, uint8_t* at);

// The value as a whole number: integers, Yes/No (1 or 0), and floating-point numbers without a
// fraction.
std::optional<int64_t> integerOf(const Value& v);

// An exact number (decimal, currency, integer) as a decimal of its own scale; none for
// floating-point numbers.
std::optional<StoredDecimal> exactDecimalOf(const Value& v);

// A calculated Decimal keeps the scale of its own result: total length (2 bytes), scale, sign,
// then the magnitude with its leading zero bytes cut (12 bytes, 16 when it needs them): an
// optional 4-byte word (the most significant) and 8-byte words, each little-endian, the most
// significant first.
StoredDecimal decodeCalculatedDecimal(std::span<const uint8_t> bytes);
Refusal storeCalculatedDecimal(const Value& v, std::vector<uint8_t>& out);

}  // namespace velunder::jet
