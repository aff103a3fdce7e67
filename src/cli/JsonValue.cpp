#include "cli/JsonValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "common/OleDate.h"
#include "jet/format/JetError.h"

namespace velunder::cli {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

template <typename T>
void appendNumber(std::string& out, T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <typename F>
void appendFloat(std::string& out, F v) {
    if (std::isnan(v)) {
        out += "\"NaN\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        appendNumber(out, v);
    }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
            }
        } else if (c == 0xED && i + 2 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0) {
            // A lone UTF-16 surrogate from the file, kept in three-byte form: escape it.
            unsigned cp = 0xD000 | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                          (static_cast<unsigned char>(s[i + 2]) & 0x3F);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(kHex[(cp >> shift) & 15]);
            }
            i += 3;
            continue;
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out.push_back('"');
}

std::string formatDateTime(double days) {
    if (!std::isfinite(days) || std::fabs(days) > 1e8) {
        throw jet::JetError("date/time value " + std::to_string(days) + " is outside any calendar");
    }
    // The integer part counts days from 1899-12-30; the fraction is the time of day, positive
    // even when the day number is negative.
    double whole = std::trunc(days);
    auto secs = static_cast<int64_t>(std::llround(std::fabs(days - whole) * 86400.0));
    int64_t day = static_cast<int64_t>(whole) - 25569;  // to days since 1970-01-01
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(day, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(y), m,
                  d, static_cast<unsigned>(secs / 3600), static_cast<unsigned>(secs / 60 % 60),
                  static_cast<unsigned>(secs % 60));
    return buf;
}

std::string formatGuid(const jet::Guid& g) {
    std::string s = "{";
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            s.push_back('-');
        }
        s.push_back(kHex[g.bytes[i] >> 4]);
        s.push_back(kHex[g.bytes[i] & 15]);
    }
    s.push_back('}');
    return s;
}

std::string formatDecimal(const jet::Decimal& d) {
    std::array<uint32_t, 4> w = d.magnitude;
    std::string digits;
    bool zero = true;
    for (uint32_t x : w) {
        zero = zero && x == 0;
    }
    if (zero) {
        digits = "0";
    }
    while (!zero) {
        uint64_t rem = 0;
        zero = true;
        for (int i = 3; i >= 0; --i) {
            uint64_t cur = (rem << 32) | w[static_cast<size_t>(i)];
            w[static_cast<size_t>(i)] = static_cast<uint32_t>(cur / 10);
            rem = cur % 10;
            zero = zero && w[static_cast<size_t>(i)] == 0;
        }
        digits.push_back(static_cast<char>('0' + rem));
    }
    bool isZero = digits == "0";
    while (digits.size() <= d.scale) {
        digits.push_back('0');
    }
    // `digits` is least significant first; write it out with the point `scale` from the end.
    std::string s;
    s.reserve(digits.size() + 2);
    if (d.negative && !isZero) {
        s.push_back('-');
    }
    for (size_t i = digits.size(); i-- > 0;) {
        s.push_back(digits[i]);
        if (i == d.scale && d.scale > 0) {
            s.push_back('.');
        }
    }
    return s;
}

std::string base64(const jet::Bytes& b) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        uint32_t n = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        s.push_back(kAlphabet[n >> 18]);
        s.push_back(kAlphabet[(n >> 12) & 63]);
        s.push_back(kAlphabet[(n >> 6) & 63]);
        s.push_back(kAlphabet[n & 63]);
    }
    if (i + 1 == b.size()) {
        uint32_t n = b[i] << 16;
        s.push_back(kAlphabet[n >> 18]);
        s.push_back(kAlphabet[(n >> 12) & 63]);
        s += "==";
    } else if (i + 2 == b.size()) {
        uint32_t n = (b[i] << 16) | (b[i + 1] << 8);
        s.push_back(kAlphabet[n >> 18]);
        s.push_back(kAlphabet[(n >> 12) & 63]);
        s.push_back(kAlphabet[(n >> 6) & 63]);
        s.push_back('=');
    }
    return s;
}

void appendJsonValue(std::string& out, const jet::Value& v) {
    using namespace jet;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Null>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                                 std::is_same_v<T, int32_t>) {
                appendNumber(out, static_cast<int64_t>(x));
            } else if constexpr (std::is_same_v<T, Currency>) {
                uint64_t mag = x.scaled < 0 ? 0 - static_cast<uint64_t>(x.scaled)
                                            : static_cast<uint64_t>(x.scaled);
                if (x.scaled < 0) {
                    out.push_back('-');
                }
                appendNumber(out, mag / 10000);
                char frac[8];
                std::snprintf(frac, sizeof frac, ".%04u", static_cast<unsigned>(mag % 10000));
                out += frac;
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                appendFloat(out, x);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                out.push_back('"');
                out += formatDateTime(x.days);
                out.push_back('"');
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendJsonString(out, x);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                out += "{\"$binary\":\"";
                out += base64(x);
                out += "\"}";
            } else if constexpr (std::is_same_v<T, Guid>) {
                out.push_back('"');
                out += formatGuid(x);
                out.push_back('"');
            } else if constexpr (std::is_same_v<T, Decimal>) {
                out += formatDecimal(x);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                appendNumber(out, x);
            } else if constexpr (std::is_same_v<T, DateTimeExt>) {
                out.push_back('"');
                out += formatExtendedDateTime(x.days, x.seconds, x.ticks);
                out.push_back('"');
            } else {
                static_assert(std::is_same_v<T, ComplexId>);
                throw JetError(
                    "attachment and multi-value columns are not exported yet (complex value " +
                    std::to_string(x.id) + ")");
            }
        },
        v);
}

}  // namespace velunder::cli
