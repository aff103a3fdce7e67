#pragma once

// The stored form of a Date/Time Extended value: 42 ASCII bytes, "DDDDDDDDDDDDDDDDDDD:" (19 digits
// of days since 0001-01-01), 19 digits of 100-nanosecond units into that day, ":", the number of
// fraction digits ("7") and a zero byte. Rows and index keys are both made from it.

#include <array>
#include <cstdint>

#include "jet/format/Value.h"

namespace velunder::jet {

inline constexpr size_t kExtendedDateSize = 42;
inline constexpr uint8_t kExtendedDateDigits = 7;  // the digit count every stored value names
inline constexpr int64_t kExtendedDateLastDay = 3'652'058;  // 9999-12-31

// Whether the value lies in 0001-01-01 .. 9999-12-31 23:59:59.9999999 with a digit count of 0..9.
bool validExtendedDate(const DateTimeExt& d);

// The 42 stored bytes of a valid value.
std::array<uint8_t, kExtendedDateSize> storedExtendedDate(const DateTimeExt& d);

}  // namespace velunder::jet
