/*
 * Implements a decimal number as a sign, an unsigned 128-bit magnitude and a scale, the count of
 * digits after the point: 12.50 is magnitude 1250 with scale 2. Parsing and rescaling keep to 38
 * digits and return nullopt rather than round or overflow. Integer conversion and comparison both
 * go through rescaled, and conversion to double goes through the text form.
 */
#include "common/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velunder {

namespace {

// Ten to the 38th, the smallest number with 39 digits, so valid magnitudes lie below it.
constexpr uint128 kMax38 = []() {
    uint128 v = 1;
    for (int i = 0; i < 38; ++i)
        v *= 10;
    return v;
}();

// Tests before multiplying, since unsigned overflow would wrap silently; on false v is unchanged.
bool mulAdd(uint128& v, unsigned digit) {
    if (v > (std::numeric_limits<uint128>::max() - digit) / 10) {
        return false;
    }
    v = v * 10 + digit;
    return true;
}

}  // namespace

// Zero counts as one digit, and the scale plays no part.
int Decimal::digits() const {
    int n = 1;
    for (uint128 v = magnitude; v >= 10; v /= 10)
        ++n;
    return n;
}

// Takes an optional sign, digits and at most one point, with no blanks or exponent. "-0.050" gives
// magnitude 50, scale 3, negative; ".5" and "5." pass, while "" and "." fail for want of a digit.
std::optional<Decimal> Decimal::parse(std::string_view text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        d.negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false, inFraction = false;
    int scale = 0, count = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        anyDigit = true;
        // Leading zeros do not use up the 38 digits, but those after the point still add to the
        // scale.
        if (count > 0 || c != '0')
            ++count;
        if (count > 38 || !mulAdd(d.magnitude, static_cast<unsigned>(c - '0'))) {
            return std::nullopt;
        }
        if (inFraction)
            ++scale;
    }
    if (!anyDigit || scale > 255) {
        return std::nullopt;
    }
    d.scale = static_cast<uint8_t>(scale);
    // Zero carries no sign, so "-0" parses as plain zero.
    if (d.magnitude == 0)
        d.negative = false;
    return d;
}

Decimal Decimal::fromInt64(int64_t v, uint8_t scale) {
    Decimal d;
    d.negative = v < 0;
    // Negating the lowest int64 would overflow, so one is added before negating and again
    // afterwards as unsigned.
    d.magnitude = v < 0 ? static_cast<uint128>(-(v + 1)) + 1 : static_cast<uint128>(v);
    d.scale = scale;
    return d;
}

std::string Decimal::toString() const {
    std::string digitsText;
    if (magnitude <= std::numeric_limits<uint64_t>::max()) {
        // Most values fit 64 bits, whose digits come without a 128-bit division each.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(magnitude));
        digitsText.assign(buf, r.ptr);
    } else {
        for (uint128 v = magnitude; v != 0; v /= 10) {
            digitsText.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        }
        std::reverse(digitsText.begin(), digitsText.end());
    }
    // Pads so that a digit stands before the point: magnitude 5 with scale 3 becomes "0005", then
    // "0.005".
    if (digitsText.size() <= scale) {
        digitsText.insert(0, scale + 1 - digitsText.size(), '0');
    }
    if (scale > 0) {
        digitsText.insert(digitsText.end() - scale, '.');
    }
    if (negative && magnitude != 0) {
        digitsText.insert(digitsText.begin(), '-');
    }
    return digitsText;
}

// Changes the scale without changing the value. 1.50 goes to scale 1 as 15, but not to scale 0,
// because a nonzero digit would be lost.
std::optional<Decimal> Decimal::rescaled(uint8_t newScale) const {
    Decimal d = *this;
    while (d.scale < newScale) {
        if (d.magnitude >= kMax38 / 10)
            return std::nullopt;  // would pass 38 digits
        d.magnitude *= 10;
        ++d.scale;
    }
    while (d.scale > newScale) {
        if (d.magnitude % 10 != 0)
            return std::nullopt;
        d.magnitude /= 10;
        --d.scale;
    }
    return d;
}

std::optional<int64_t> Decimal::toScaledInt64(uint8_t targetScale) const {
    auto r = rescaled(targetScale);
    if (!r)
        return std::nullopt;
    // The negative range reaches one further than the positive, and that lowest value is returned
    // by itself because its magnitude does not fit int64.
    const uint128 limit = static_cast<uint128>(std::numeric_limits<int64_t>::max());
    if (r->magnitude > limit + (r->negative ? 1 : 0))
        return std::nullopt;
    if (r->negative) {
        if (r->magnitude == limit + 1)
            return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(r->magnitude);
    }
    return static_cast<int64_t>(r->magnitude);
}

double Decimal::toDouble() const {
    // Through text so the result is the correctly rounded nearest double.
    return std::strtod(toString().c_str(), nullptr);
}

bool Decimal::operator==(const Decimal& o) const {
    if (isZero() && o.isZero())
        return true;
    if (negative != o.negative)
        return false;
    // Compares at the larger scale, so 1.5 and 1.50 both become 150 and are equal. If either
    // cannot be widened within 38 digits, they count as different.
    uint8_t s = std::max(scale, o.scale);
    auto a = rescaled(s), b = o.rescaled(s);
    return a && b && a->magnitude == b->magnitude;
}

}  // namespace velunder
