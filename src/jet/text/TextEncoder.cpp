/*
 * Turns UTF-8 into the forms Jet stores. For Jet 4 the caller first runs utf8ToUtf16 and passes
 * the units to encodeUnicodeText, which picks the one-byte or two-byte form; for Jet 3,
 * utf8ToCp1252 does the whole job. Each function clears `out` first, so a throw partway leaves it
 * partly filled.
 */
#include "jet/text/TextEncoder.h"

#include <fmt/core.h>

#include "common/Utf8.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

namespace {

// Decodes one code point at `i`, advancing it; -1 for malformed input and for a surrogate code
// point, which stored UTF-16 cannot hold alone.
int32_t nextCodePoint(std::string_view s, size_t& i) {
    char32_t cp;
    if (decodeUtf8(s, i, cp) != Utf8Fault::None || isSurrogate(cp)) {
        return -1;
    }
    return int32_t(cp);
}

[[noreturn]] void badUtf8(const std::string& what, size_t at) {
    throw JetError(fmt::format("{}: the text is not valid UTF-8 (byte {})", what, at));
}

}  // namespace

void utf8ToUtf16(std::string_view text, std::vector<uint16_t>& out, const std::string& what) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t at = i;
        int32_t cp = nextCodePoint(text, i);
        if (cp < 0) {
            badUtf8(what, at);
        }
        if (cp >= 0x10000) {
            // Splits the 20 bits above U+10000 into two halves: U+1F600 leaves 0xF600, which gives
            // the units D83D and DE00.
            cp -= 0x10000;
            out.push_back(uint16_t(0xD800 + (cp >> 10)));
            out.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(uint16_t(cp));
        }
    }
}

void encodeUnicodeText(const std::vector<uint16_t>& units, bool compress,
                       std::vector<uint8_t>& out) {
    out.clear();
    bool compressible = compress && isCompressibleLength(units.size());
    if (compressible) {
        for (uint16_t u : units) {
            // A single unit that is zero or needs more than one byte sends the whole text to the
            // two-byte form; the two are not mixed here.
            if (u == 0 || u > 0xFF) {
                compressible = false;
                break;
            }
        }
    }
    if (compressible) {
        out.reserve(units.size() + 2);
        out.insert(out.end(), kCompressedTextMarker.begin(), kCompressedTextMarker.end());
        for (uint16_t u : units) {
            out.push_back(uint8_t(u));
        }
        return;
    }
    out.resize(units.size() * 2);
    for (size_t k = 0; k < units.size(); ++k) {
        // Written low byte first by hand, so the result does not depend on the byte order of the
        // host.
        out[2 * k] = uint8_t(units[k]);
        out[2 * k + 1] = uint8_t(units[k] >> 8);
    }
}

void utf8ToCp1252(std::string_view text, std::vector<uint8_t>& out, const std::string& what) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t at = i;
        int32_t cp = nextCodePoint(text, i);
        if (cp < 0) {
            badUtf8(what, at);
        }
        const int b = cp1252Byte(char32_t(cp));
        if (b < 0) {
            // `at` still marks where the character began, so the message can quote its original
            // UTF-8 bytes.
            throw JetError(fmt::format(
                "{}: the character U+{:04X} '{}' cannot be stored in an Access 97 file (code page "
                "1252 has no such character)",
                what, cp, text.substr(at, i - at)));
        }
        out.push_back(uint8_t(b));
    }
}

}  // namespace velunder::jet
