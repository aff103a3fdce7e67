#pragma once

// An exact decimal number: sign, unscaled magnitude and scale. Used wherever a currency or
// decimal value travels (server text, Jet storage, variants), so no value goes through a double.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velunder {

__extension__ typedef unsigned __int128 uint128;

struct Decimal {
    bool negative = false;
    uint128 magnitude = 0;  // the value times 10^scale
    uint8_t scale = 0;

    // Number of decimal digits of the magnitude (at least 1).
    int digits() const;
    bool isZero() const { return magnitude == 0; }

    // Parses "[-+]digits[.digits]" (also "1e3"-free plain forms like ".5" and "5."). Returns
    // nothing for any other text or when more than 38 digits are given.
    static std::optional<Decimal> parse(std::string_view text);
    static Decimal fromInt64(int64_t v, uint8_t scale = 0);

    // Plain text with exactly `scale` decimals ("-12.50"); "0" keeps no sign.
    std::string toString() const;

    // The same value with another scale; nothing when digits would be lost or it would overflow.
    std::optional<Decimal> rescaled(uint8_t newScale) const;

    // Exact conversion to an int64 of the value times 10^scale (e.g. currency's scale 4).
    std::optional<int64_t> toScaledInt64(uint8_t targetScale) const;

    double toDouble() const;

    bool operator==(const Decimal& o) const;
};

}  // namespace velunder
