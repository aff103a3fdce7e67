/*
 * Checks an extended date and lays it out as fixed-width text; the layout step does not check, so
 * callers validate first.
 */
#include "jet/format/ExtendedDate.h"

namespace velunder::jet {

namespace {

// `n` decimal digits of `v`, most significant first, at `at`.
void putDigits(uint8_t* at, uint64_t v, int n) {
    // Filling from the right pads with zeros: 42 in four places gives 0042.
    for (int i = n - 1; i >= 0; --i) {
        at[i] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

}  // namespace

bool validExtendedDate(const DateTimeExt& d) {
    return d.days >= 0 && d.days <= kExtendedDateLastDay && d.seconds < 86400 &&
           d.ticks < 10'000'000 && d.digits <= 9;
}

std::array<uint8_t, kExtendedDateSize> storedExtendedDate(const DateTimeExt& d) {
    std::array<uint8_t, kExtendedDateSize> out{};
    putDigits(out.data(), static_cast<uint64_t>(d.days), 19);
    out[19] = ':';
    // Widened before multiplying, as 86399 * 10'000'000 overflows 32 bits.
    putDigits(out.data() + 20, uint64_t{d.seconds} * 10'000'000 + d.ticks, 19);
    out[39] = ':';
    out[40] = static_cast<uint8_t>('0' + d.digits);
    out[41] = 0;
    return out;
}

}  // namespace velunder::jet
