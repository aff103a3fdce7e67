/*
 * Converts GUIDs, stored decimals and currency amounts using integer arithmetic alone, so nothing
 * is rounded. The decimal pair moves between four 32-bit words and one 128-bit magnitude, carrying
 * the scale over unchanged. No function keeps state between calls.
 */
#include "jet/format/ValueText.h"

#include <charconv>

namespace velunder::jet {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

}  // namespace

std::string guidText(const Guid& g) {
    std::string s = "{";
    s.reserve(38);
    for (size_t i = 0; i < 16; ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits; with the braces that makes
        // the 38 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            s.push_back('-');
        }
        s.push_back(kHexDigits[g.bytes[i] >> 4]);
        s.push_back(kHexDigits[g.bytes[i] & 15]);
    }
    s.push_back('}');
    return s;
}

std::optional<Guid> parseGuid(std::string_view s) {
    // Braces come off only as a pair: a GUID with just one has 37 characters and fails the length
    // test below.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') {
        s = s.substr(1, 36);
    }
    if (s.size() != 36) {
        return std::nullopt;
    }
    Guid g;
    size_t k = 0;
    for (size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a dash and the last
        // starts at 34, keeping i + 1 in range.
        const int high = hexValue(s[i]), low = hexValue(s[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        g.bytes[k++] = static_cast<uint8_t>(high * 16 + low);
        ++i;
    }
    return g;
}

velunder::Decimal exactDecimal(const StoredDecimal& d) {
    velunder::Decimal r;
    // Starts from the most significant word: {5, 1, 0, 0} becomes 1 * 2^32 + 5 = 4294967301.
    for (size_t i = 4; i-- > 0;) {
        r.magnitude = (r.magnitude << 32) | d.magnitude[i];
    }
    r.negative = d.negative && r.magnitude != 0;
    r.scale = d.scale;
    return r;
}

StoredDecimal storedDecimal(const velunder::Decimal& d) {
    StoredDecimal r;
    r.negative = d.negative && d.magnitude != 0;
    uint128 m = d.magnitude;
    for (size_t i = 0; i < 4; ++i) {
        r.magnitude[i] = static_cast<uint32_t>(m & 0xFFFFFFFFu);
        m >>= 32;
    }
    r.scale = d.scale;
    return r;
}

// Takes the magnitude in unsigned arithmetic, because negating the lowest int64_t would overflow.
// A scaled -123400 splits into 12 and 3400, giving "-12.3400".
void appendCurrencyText(std::string& out, Currency c) {
    // Digit by digit: the row copy to MySQL writes one for every currency cell.
    const uint64_t m =
        c.scaled < 0 ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled);
    if (c.scaled < 0) {
        out += '-';
    }
    char whole[24];
    const auto r = std::to_chars(whole, whole + sizeof whole, m / 10000);
    out.append(whole, r.ptr);
    const auto f = static_cast<unsigned>(m % 10000);
    // Fixed digit positions keep leading zeros: a remainder of 50 gives ".0050".
    const char fraction[5] = {
        '.', static_cast<char>('0' + f / 1000), static_cast<char>('0' + f / 100 % 10),
        static_cast<char>('0' + f / 10 % 10), static_cast<char>('0' + f % 10)};
    out.append(fraction, sizeof fraction);
}

}  // namespace velunder::jet
