#pragma once

// The order-independent digest of one column's values: how many are not NULL, and the sums of
// two 32-bit checksums (CRC-32 and CRC-32C) of each value's canonical bytes. A sum does not
// depend on the order of the rows, and a changed, missing or extra value changes it unless both
// checksums collide. MySQL and MariaDB compute the same sums with COUNT, SUM(CRC32()) and
// SUM(CRC32C()).

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Decimal.h"

namespace velunder::verify {

struct ColumnDigest {
    std::uint64_t values = 0;  // not NULL
    uint128 crc32Sum = 0;
    uint128 crc32cSum = 0;

    void add(std::string_view canonical);
    bool operator==(const ColumnDigest&) const = default;
};

std::uint32_t crc32Of(std::string_view bytes);
std::uint32_t crc32cOf(std::string_view bytes);

// A sum as the server prints it ("0" for an empty column, where SQL gives NULL).
std::string sumText(uint128 sum);

}  // namespace velunder::verify
