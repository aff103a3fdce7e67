/*
 * Converts between a Value and the stored bytes of fixed-size columns, and also handles the
 * variable-length decimal of calculated columns. Decoding switches on the column type and throws
 * JetError on bytes it cannot accept. Storing first narrows the Value through integerOf, doubleOf
 * or exactDecimalOf, then tests range and precision, and reports a misfit as a Refusal text
 * instead of throwing. Decimals pass through a 128-bit integer, so that scaling and digit limits
 * are worked out exactly.
 */
#include "jet/value/FixedValue.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "jet/format/ByteWriter.h"
#include "jet/format/ExtendedDate.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

template <typename T>
T fromBytes(const uint8_t* p) {
    T v;
    // Copying the bytes avoids the aliasing and alignment trouble of a pointer cast. The bytes
    // must already be in host order.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// `n` ASCII digits as a number, or -1 when a byte is not a digit.
int64_t asciiNumber(const uint8_t* p, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return -1;
        }
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Date/Time Extended is stored as text: 19 digits of days since 0001-01-01, ':', 19 digits of
// 100-nanosecond units into that day, ':', the number of fraction digits, and a zero byte.
DateTimeExt decodeDateTimeExt(const uint8_t* p) {
    constexpr int64_t kTicksPerDay = 864'000'000'000;
    constexpr int64_t kLastDay = 3'652'058;  // 9999-12-31
    const int64_t days = asciiNumber(p, 19);
    const int64_t units = asciiNumber(p + 20, 19);
    const int64_t digits = asciiNumber(p + 40, 1);
    // The digits alone are not enough: both separators, the closing zero byte and the ranges must
    // fit too. `units` has to stay below one full day, so a time of 24:00 is rejected.
    if (days < 0 || units < 0 || digits < 0 || p[19] != ':' || p[39] != ':' || p[41] != 0 ||
        days > kLastDay || units >= kTicksPerDay) {
        std::string text;
        for (size_t i = 0; i < 41; ++i) {
            // The bytes may be anything, so those outside printable ASCII appear as '?' in the
            // message.
            text.push_back(p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?');
        }
        throw JetError("the stored Date/Time Extended value '" + text + "' is malformed");
    }
    DateTimeExt d;
    d.days = days;
    // Ten million units make a second: half a second past noon is 432,005,000,000 units, giving
    // 43,200 seconds and 5,000,000 ticks.
    d.seconds = static_cast<uint32_t>(units / 10'000'000);
    d.ticks = static_cast<uint32_t>(units % 10'000'000);
    d.digits = static_cast<uint8_t>(digits);
    return d;
}

__extension__ typedef unsigned __int128 U128;

std::optional<double> doubleOf(const Value& v) {
    // Floating-point values are returned before integerOf is asked, since it would reject those
    // with a fraction. Integers and Yes/No get their double through it.
    if (auto* x = std::get_if<double>(&v)) {
        return *x;
    }
    if (auto* f = std::get_if<float>(&v)) {
        return double(*f);
    }
    if (auto i = integerOf(v)) {
        return double(*i);
    }
    return std::nullopt;
}

U128 magnitudeOf(const StoredDecimal& d) {
    // Word 0 is the least significant. Each word is widened before its shift, as a 32-bit value
    // cannot be shifted by 32 or more.
    return (U128(d.magnitude[3]) << 96) | (U128(d.magnitude[2]) << 64) |
           (U128(d.magnitude[1]) << 32) | U128(d.magnitude[0]);
}

U128 pow10(int n) {
    // Exact up to 10^38, the largest power of ten that fits in 128 bits; a larger exponent would
    // wrap. Zero or a negative `n` gives 1.
    U128 r = 1;
    while (n-- > 0) {
        r *= 10;
    }
    return r;
}

}  // namespace

std::optional<int64_t> integerOf(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    if (auto* x = std::get_if<uint8_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int16_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int32_t>(&v)) {
        return *x;
    }
    if (auto* x = std::get_if<int64_t>(&v)) {
        return *x;
    }
    double d;
    if (auto* x = std::get_if<double>(&v)) {
        d = *x;
    } else if (auto* f = std::get_if<float>(&v)) {
        d = *f;
    } else {
        return std::nullopt;
    }
    // The limit lies just under 2^63 (about 9.223e18), so the cast cannot overflow. NaN,
    // infinities and fractions give no result: 3.0 becomes 3, 3.5 becomes nothing.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
        return int64_t(d);
    }
    return std::nullopt;
}

std::optional<StoredDecimal> exactDecimalOf(const Value& v) {
    StoredDecimal d;
    if (auto* x = std::get_if<StoredDecimal>(&v)) {
        return *x;
    }
    if (auto* cur = std::get_if<Currency>(&v)) {
        d.negative = cur->scaled < 0;
        // Negating as unsigned also works for the smallest int64, whose magnitude 2^63 has no
        // signed form. A scaled value of -15000 (-1.5) gives the sign and 15000, with scale 4.
        uint64_t a = d.negative ? uint64_t(0) - uint64_t(cur->scaled) : uint64_t(cur->scaled);
        d.magnitude = {uint32_t(a), uint32_t(a >> 32), 0, 0};
        d.scale = 4;
        return d;
    }
    // integerOf also accepts floating-point values without a fraction, so a double 2.0 has to be
    // kept out here to leave only exact types.
    if (auto i = integerOf(v);
        i && !std::holds_alternative<double>(v) && !std::holds_alternative<float>(v)) {
        d.negative = *i < 0;
        uint64_t a = d.negative ? uint64_t(0) - uint64_t(*i) : uint64_t(*i);
        d.magnitude = {uint32_t(a), uint32_t(a >> 32), 0, 0};
        return d;
    }
    return std::nullopt;
}

Value decodeFixedValue(ColumnType type, std::span<const uint8_t> b, uint8_t scale) {
    // The size must match exactly, not just suffice, and each case checks it before it touches
    // `p`.
    auto need = [&](size_t n) {
        if (b.size() != n) {
            throw JetError(std::string("a ") + columnTypeName(type) + " value needs " +
                           std::to_string(n) + " bytes, found " + std::to_string(b.size()));
        }
    };
    const uint8_t* p = b.data();
    switch (type) {
        case ColumnType::Boolean:
            need(1);
            return p[0] != 0;
        case ColumnType::Byte:
            need(1);
            return p[0];
        case ColumnType::Integer:
            need(2);
            return static_cast<int16_t>(le16(p));
        case ColumnType::Long:
            need(4);
            return static_cast<int32_t>(le32(p));
        case ColumnType::Currency:
            need(8);
            return Currency{static_cast<int64_t>(le64(p))};
        case ColumnType::Single: {
            need(4);
            // le32 brings the bits into host order before they are read as a float; the 8-byte
            // cases below do the same with le64.
            uint32_t bits = le32(p);
            return fromBytes<float>(reinterpret_cast<const uint8_t*>(&bits));
        }
        case ColumnType::Double: {
            need(8);
            uint64_t bits = le64(p);
            return fromBytes<double>(reinterpret_cast<const uint8_t*>(&bits));
        }
        case ColumnType::DateTime: {
            need(8);
            uint64_t bits = le64(p);
            return DateTime{fromBytes<double>(reinterpret_cast<const uint8_t*>(&bits))};
        }
        case ColumnType::Guid: {
            need(16);
            Guid g;
            for (size_t i = 0; i < 16; ++i) {
                // Storing applies kGuidStoredOrder in the same direction, so a GUID survives the
                // round trip only as long as that permutation is its own inverse.
                g.bytes[i] = p[kGuidStoredOrder[i]];
            }
            return g;
        }
        case ColumnType::Numeric: {
            need(17);
            // Sign byte, then four little-endian words, most significant first.
            StoredDecimal d;
            // Only the top bit of the sign byte counts; the other seven are ignored.
            d.negative = (p[0] & 0x80) != 0;
            for (size_t w = 0; w < 4; ++w) {
                d.magnitude[3 - w] = le32(p + 1 + 4 * w);
            }
            // The stored bytes carry no scale, so the caller must pass the column's own, or the
            // decimal point lands in the wrong place.
            d.scale = scale;
            return d;
        }
        case ColumnType::BigInt:
            need(8);
            return static_cast<int64_t>(le64(p));
        case ColumnType::DateTimeExt:
            need(42);
            return decodeDateTimeExt(p);
        case ColumnType::Complex:
            need(4);
            return ComplexId{static_cast<int32_t>(le32(p))};
        default:
            throw JetError(std::string("type ") + columnTypeName(type) +
                           " is not a fixed-size type");
    }
}

// Works out and checks the value before writing, so a refusal leaves the bytes at `at` untouched.
// An empty Refusal means the value was accepted.
Refusal storeFixedValue(const FixedColumn& column, const Value& v, uint8_t* at) {
    switch (column.type) {
        case ColumnType::Boolean:
            if (!std::holds_alternative<bool>(v) && !integerOf(v)) {
                return "a yes/no column takes true or false";
            }
            return std::nullopt;
        case ColumnType::Byte: {
            auto i = integerOf(v);
            if (!i || *i < 0 || *i > 255) {
                return "Byte holds whole numbers 0..255";
            }
            at[0] = uint8_t(*i);
            return std::nullopt;
        }
        case ColumnType::Integer: {
            auto i = integerOf(v);
            if (!i || *i < -32768 || *i > 32767) {
                return "Integer holds whole numbers -32768..32767";
            }
            // The signed cast follows the range check, so a negative number keeps its two's
            // complement bits: -1 is stored as FF FF.
            put16(at, uint16_t(int16_t(*i)));
            return std::nullopt;
        }
        case ColumnType::Long: {
            auto i = integerOf(v);
            if (!i || *i < std::numeric_limits<int32_t>::min() ||
                *i > std::numeric_limits<int32_t>::max()) {
                return "Long Integer holds whole numbers -2147483648..2147483647";
            }
            put32(at, uint32_t(int32_t(*i)));
            return std::nullopt;
        }
        case ColumnType::Complex: {
            // The id that links the row to its values in the column's hidden table.
            const auto* id = std::get_if<ComplexId>(&v);
            // Accepts a ComplexId or a plain whole number; a negative id is refused either way.
            const auto i = id ? std::optional<int64_t>(id->id) : integerOf(v);
            if (!i || *i < 0 || *i > std::numeric_limits<int32_t>::max()) {
                return "a complex column takes the id of its values";
            }
            put32(at, uint32_t(*i));
            return std::nullopt;
        }
        case ColumnType::BigInt: {
            auto i = integerOf(v);
            if (!i) {
                return "Large Number holds whole numbers";
            }
            put64(at, uint64_t(*i));
            return std::nullopt;
        }
        case ColumnType::Currency: {
            int64_t scaled;
            if (auto* cur = std::get_if<Currency>(&v)) {
                scaled = cur->scaled;
            } else if (auto i = integerOf(v);
                       i && *i >= -922337203685477LL && *i <= 922337203685477LL) {
                scaled = *i * 10000;
            } else if (auto d = doubleOf(v); d && std::isfinite(*d) && std::fabs(*d) < 9.2e14) {
                double s = std::round(*d * 10000.0);
                // Dividing back shows whether rounding lost a decimal, with a tolerance for binary
                // rounding error. 1.23456 becomes 12346, which reads back as 1.2346, and is
                // refused; 12.34 passes.
                if (std::fabs(s / 10000.0 - *d) > 1e-9 * std::max(1.0, std::fabs(*d))) {
                    return "Currency keeps 4 decimals";
                }
                scaled = int64_t(s);
            } else {
                return "Currency holds -922337203685477.5808..922337203685477.5807";
            }
            put64(at, uint64_t(scaled));
            return std::nullopt;
        }
        case ColumnType::Single: {
            float f;
            if (auto* x = std::get_if<float>(&v)) {
                f = *x;
            } else if (auto d = doubleOf(v)) {
                f = float(*d);
                // Converts back to see whether anything was lost: 0.5 passes, but the double 0.1
                // is refused because the nearest float differs. NaN and infinities skip the test
                // and are stored.
                if (std::isfinite(*d) && double(f) != *d) {
                    return "the number has more precision than a Single keeps";
                }
            } else {
                return "Single takes a number";
            }
            putFloat(at, f);
            return std::nullopt;
        }
        case ColumnType::Double: {
            auto d = doubleOf(v);
            if (!d) {
                return "Double takes a number";
            }
            putDouble(at, *d);
            return std::nullopt;
        }
        case ColumnType::DateTime: {
            double days;
            if (auto* dt = std::get_if<DateTime>(&v)) {
                days = dt->days;
            } else if (auto* d = std::get_if<double>(&v)) {
                days = *d;
            } else {
                return "Date/Time takes a date";
            }
            // Day 0 is 1899-12-30, so -657434 is 0100-01-01 and 2958466 is the day after
            // 9999-12-31. The upper bound is exclusive so that times within the last day still
            // fit. NaN is caught by the finite test, as it would pass both comparisons.
            if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) {
                return "dates run from the year 100 to 9999";
            }
            putDouble(at, days);
            return std::nullopt;
        }
        case ColumnType::Guid: {
            auto* g = std::get_if<Guid>(&v);
            if (!g) {
                return "Replication ID takes a GUID";
            }
            for (size_t k = 0; k < 16; ++k) {
                at[k] = g->bytes[kGuidStoredOrder[k]];
            }
            return std::nullopt;
        }
        case ColumnType::Numeric: {
            const auto exact = exactDecimalOf(v);
            if (!exact) {
                return "Decimal takes an exact number";
            }
            const StoredDecimal& d = *exact;
            U128 m = magnitudeOf(d);
            // Also limits the exponent passed to pow10 when the scale is reduced below.
            if (d.scale > 28) {
                return "scale above 28";
            }
            if (d.scale < column.scale) {
                U128 f = pow10(column.scale - d.scale);
                // Tests by division before multiplying, because an overflowing product would wrap
                // to a smaller number and could pass the precision check. Normally 1.5 (15, scale
                // 1) for a column of scale 4 is multiplied by 1000 to 15000.
                if (m > (~U128(0)) / f) {
                    return fmt::format("more than {} digits", column.precision);
                }
                m *= f;
            } else if (d.scale > column.scale) {
                U128 f = pow10(d.scale - column.scale);
                // Only zeros may be dropped: 1.500 (1500, scale 3) fits scale 1 as 15, while 1.505
                // leaves a remainder and is refused.
                if (m % f != 0) {
                    return fmt::format("more than {} decimals", column.scale);
                }
                m /= f;
            }
            // Precision counts all digits after rescaling. With precision 5 and scale 2, 999.99 is
            // 99999 and fits, but 1000 is 100000 and does not.
            if (m >= pow10(column.precision)) {
                return fmt::format("more than {} digits (precision {}, scale {})", column.precision,
                                   column.precision, column.scale);
            }
            // Zero is stored without a sign, so a negative zero gets the same bytes as a plain
            // one.
            at[0] = d.negative && m != 0 ? 0x80 : 0x00;
            // The 128-bit magnitude as four little-endian words, most significant word first.
            for (int w = 0; w < 4; ++w) {
                put32(at + 1 + 4 * w, uint32_t(m >> (32 * (3 - w))));
            }
            return std::nullopt;
        }
        case ColumnType::DateTimeExt: {
            auto* d = std::get_if<DateTimeExt>(&v);
            if (!d) {
                return "Date/Time Extended takes a date";
            }
            if (!validExtendedDate(*d)) {
                return "dates run from the year 1 to 9999";
            }
            const auto stored = storedExtendedDate(*d);
            std::copy(stored.begin(), stored.end(), at);
            return std::nullopt;
        }
        default:
            return "internal: not a fixed-size type";
    }
}

StoredDecimal decodeCalculatedDecimal(std::span<const uint8_t> b) {
    if (b.size() < 4) {
        throw JetError("a calculated decimal of " + std::to_string(b.size()) +
                       " bytes is too short");
    }
    const uint16_t total = le16(b.data());
    // The length field counts the scale and sign bytes as well as the digits, so 14 means 12 digit
    // bytes. When it is zero the count comes from the buffer: 16 bytes, less the 4 of the header,
    // also give 12.
    size_t n = (total > 0 ? total : b.size() - 2) - 2;
    // Rounds down to whole 4-byte words and stops at 16, the size of the magnitude.
    n = std::min<size_t>(n / 4 * 4, 16);
    if (4 + n > b.size()) {
        throw JetError("a calculated decimal claims " + std::to_string(n) + " digit bytes in " +
                       std::to_string(b.size() - 4));
    }
    StoredDecimal d;
    d.scale = b[2];
    d.negative = b[3] != 0;
    std::array<uint8_t, 16> be{};  // the magnitude, big-endian, right-aligned
    const uint8_t* p = b.data() + 4;
    // Starting at 16 - n leaves the cut leading bytes as zeros: 12 digit bytes fill positions 4 to
    // 15.
    size_t at = 16 - n;
    size_t pos = 0;
    // With 4 or 12 digit bytes the first word is a 4-byte one. It has to be reversed on its own,
    // or the 8-byte groups after it would be misaligned.
    if (n % 8 != 0) {
        for (size_t i = 0; i < 4; ++i) {
            be[at + i] = p[3 - i];
        }
        pos = 4;
    }
    for (; pos < n; pos += 8) {
        for (size_t i = 0; i < 8; ++i) {
            be[at + pos + i] = p[pos + 7 - i];
        }
    }
    for (size_t w = 0; w < 4; ++w) {
        // Word 0, the least significant, comes from the last four bytes, at offset 12.
        const size_t o = 4 * (3 - w);
        d.magnitude[w] = (uint32_t{be[o]} << 24) | (uint32_t{be[o + 1]} << 16) |
                         (uint32_t{be[o + 2]} << 8) | be[o + 3];
    }
    return d;
}

Refusal storeCalculatedDecimal(const Value& v, std::vector<uint8_t>& out) {
    const auto d = exactDecimalOf(v);
    if (!d) {
        return "Decimal takes an exact number";
    }
    if (d->scale > 28) {
        return "scale above 28";
    }
    const U128 m = magnitudeOf(*d);
    // The longer form is used only when the top 32 bits hold something. The decoder tells the two
    // apart by the length alone.
    const bool wide = (m >> 96) != 0;
    const size_t bytes = wide ? 16 : 12;
    // Cleared only after the checks, so a refused value leaves the earlier contents of `out` in
    // place.
    out.clear();
    append16(out, uint16_t(bytes + 2));
    append8(out, d->scale);
    append8(out, d->negative && m != 0 ? 1 : 0);
    if (!wide) {
        append32(out, uint32_t(m >> 64));
    } else {
        // The top 8-byte word is little-endian, so its lower half goes first. In the short form
        // that half stands alone: 1.5 gives length 14, scale 1, sign 0, then the words 0, 15 and
        // 0.
        append32(out, uint32_t(m >> 64));
        append32(out, uint32_t(m >> 96));
    }
    append32(out, uint32_t(m));
    append32(out, uint32_t(m >> 32));
    return std::nullopt;
}

}  // namespace velunder::jet
