/*
 * Converts UTF-8 text into the bytes a Text or Memo column stores, and refuses text too long for a
 * Text column. The variable-length path chooses between code page 1252, a direct route for plain
 * ASCII, and UTF-16 handed to the encoder; the fixed-length path pads with spaces and writes in
 * place. A refusal is returned as a message, with nullopt meaning success, and can leave the
 * output or scratch vectors already filled.
 */
#include "jet/value/TextValue.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#include "jet/format/ByteWriter.h"
#include "jet/format/Flags.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

// Plain ASCII text that the column compresses is its own compressed form: one byte a character
// behind the marker, with no UTF-16 in between. Anything else (other characters, a NUL, a length
// outside the compressed range, too long for the column) takes the general way.
bool storeAsciiText(std::string_view s, const TextColumn& c, std::vector<uint8_t>& out) {
    if (!c.compressed || !isCompressibleLength(s.size()) ||
        (c.type == ColumnType::Text && s.size() > c.length)) {
        return false;
    }
    for (char ch : s) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0 || b >= 0x80) {
            return false;
        }
    }
    // Resized only after the whole text has passed the scan, so a false return leaves `out`
    // untouched for the general way. With the two marker bytes, "abc" takes 5 bytes.
    out.resize(s.size() + 2);
    std::copy(kCompressedTextMarker.begin(), kCompressedTextMarker.end(), out.begin());
    std::memcpy(out.data() + 2, s.data(), s.size());
    return true;
}

std::string tooLong(size_t used, uint16_t length) {
    return fmt::format("the text has {} characters, the column holds {}", used, length);
}

}  // namespace

Refusal storeVarText(const TextColumn& c, std::string_view text, std::vector<uint8_t>& out,
                     std::vector<uint16_t>& units, bool wantUnits, const std::string& where) {
    if (!c.unicode) {
        utf8ToCp1252(text, out, where);
        // One byte is one character here, so the byte count is the length to check; a Memo has no
        // such limit.
        if (c.type == ColumnType::Text && out.size() > c.length) {
            return tooLong(out.size(), c.length);
        }
        return std::nullopt;
    }
    if (storeAsciiText(text, c, out)) {
        if (wantUnits) {
            // An ASCII byte has the same value as its UTF-16 unit, so widening each one gives the
            // text without a conversion.
            units.assign(text.begin(), text.end());
        }
        return std::nullopt;
    }
    utf8ToUtf16(text, units, where);
    if (c.type == ColumnType::Text && units.size() > c.length) {
        return tooLong(units.size(), c.length);
    }
    encodeUnicodeText(units, c.compressed, out);
    return std::nullopt;
}

Refusal storeFixedText(const TextColumn& c, std::string_view text, uint8_t* at,
                       std::vector<uint16_t>& units, const std::string& where) {
    const size_t chars = c.length;
    size_t used = 0;
    if (c.unicode) {
        utf8ToUtf16(text, units, where);
        used = units.size();
        // `used` keeps the length before padding, and nothing is written to `at` unless the text
        // fits. For a length of 5, "abc" gives 3 used units and two spaces, 10 bytes in all.
        if (used <= chars) {
            units.resize(chars, u' ');
            for (size_t i = 0; i < chars; ++i) {
                put16(at + 2 * i, units[i]);
            }
        }
    } else {
        std::vector<uint8_t> bytes;
        utf8ToCp1252(text, bytes, where);
        used = bytes.size();
        if (used <= chars) {
            bytes.resize(chars, ' ');
            std::memcpy(at, bytes.data(), chars);
        }
    }
    if (used > chars) {
        return tooLong(used, c.length);
    }
    return std::nullopt;
}

}  // namespace velunder::jet
