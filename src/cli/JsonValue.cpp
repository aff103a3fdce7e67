/*
 * Writes a single database value as JSON, appending to a string the caller owns. appendJsonValue
 * chooses the form by the type the variant holds and uses the other functions here for text,
 * floating-point numbers, dates and binary data. Dates, GUIDs and non-finite numbers become
 * strings, and binary data becomes a small object. No separators or field names are written, so
 * arranging values into rows is left to the caller.
 */
#include "cli/JsonValue.h"

#include <cmath>
#include <type_traits>

#include "common/NumberText.h"
#include "common/OleDate.h"
#include "jet/api/Errors.h"
#include "jet/api/Values.h"

namespace velunder::cli {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// JSON has no literal for NaN or the infinities, so these are quoted; finite values stay bare
// numbers.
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

}  // namespace

// Expects UTF-8 and copies bytes from 0x80 up unchanged, except for encoded surrogates.
void appendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    size_t i = 0;
    while (i < s.size()) {
        // Unsigned, because a signed char of 0x80 or more would be negative and pass the control
        // character test below.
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
            // Steps over the whole sequence; `continue` skips the single step at the end of the
            // loop.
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
    // Dates far outside Access's calendar are still shown as what the file holds.
    auto civil = fromAnyOleDate(days);
    if (!civil) {
        throw jet::JetError("date/time value " + std::to_string(days) + " is outside any calendar");
    }
    // The qualifier selects the outer namespace's function, not this one of the same name.
    return velunder::formatDateTime(*civil);
}

std::string base64(const jet::Bytes& b) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    s.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as a sum because size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < b.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, or
        // "TWFu".
        uint32_t n = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        s.push_back(kAlphabet[n >> 18]);
        s.push_back(kAlphabet[(n >> 12) & 63]);
        s.push_back(kAlphabet[(n >> 6) & 63]);
        s.push_back(kAlphabet[n & 63]);
    }
    // One byte is left: 4D gives "TQ==". The two padding signs keep the length a multiple of four.
    if (i + 1 == b.size()) {
        uint32_t n = b[i] << 16;
        s.push_back(kAlphabet[n >> 18]);
        s.push_back(kAlphabet[(n >> 12) & 63]);
        s += "==";
    } else if (i + 2 == b.size()) {
        // Two bytes are left: 4D 61 gives "TWE=".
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
                // Appended as text without going through a double here, and without quotes, as is
                // the decimal below.
                appendCurrencyText(out, x);
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                appendFloat(out, x);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                // formatDateTime can throw for the next line, and `out` then keeps this opening
                // quote.
                out.push_back('"');
                out += formatDateTime(x.days);
                out.push_back('"');
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendJsonString(out, x);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                // The object form lets a reader tell binary data from a text column that happens
                // to hold base64.
                out += "{\"$binary\":\"";
                out += base64(x);
                out += "\"}";
            } else if constexpr (std::is_same_v<T, Guid>) {
                out.push_back('"');
                out += guidText(x);
                out.push_back('"');
            } else if constexpr (std::is_same_v<T, jet::StoredDecimal>) {
                out += decimalText(x);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                appendNumber(out, x);
            } else if constexpr (std::is_same_v<T, DateTimeExt>) {
                out.push_back('"');
                out += formatExtendedDateTime(x.days, x.seconds, x.ticks);
                out.push_back('"');
            } else {
                // A type added to jet::Value without a branch above stops the build here instead
                // of being reported as a complex value.
                static_assert(std::is_same_v<T, ComplexId>);
                throw JetError(
                    "attachment and multi-value columns are not exported yet (complex value " +
                    std::to_string(x.id) + ")");
            }
        },
        v);
}

}  // namespace velunder::cli
