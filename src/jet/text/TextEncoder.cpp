#include "jet/text/TextEncoder.h"

#include <fmt/core.h>

#include <array>

#include "common/Utf8.h"
#include "jet/format/JetError.h"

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

// Code page 1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<uint16_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
    bool compressible = compress && units.size() >= 3 && units.size() <= 1024;
    if (compressible) {
        for (uint16_t u : units) {
            if (u == 0 || u > 0xFF) {
                compressible = false;
                break;
            }
        }
    }
    if (compressible) {
        out.reserve(units.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (uint16_t u : units) {
            out.push_back(uint8_t(u));
        }
        return;
    }
    out.resize(units.size() * 2);
    for (size_t k = 0; k < units.size(); ++k) {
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
        // The five bytes 1252 leaves undefined read back as the C1 controls of the same number,
        // as Windows converts them; they go back to those bytes.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) || cp == 0x81 || cp == 0x8D || cp == 0x8F ||
            cp == 0x90 || cp == 0x9D) {
            out.push_back(uint8_t(cp));
            continue;
        }
        bool found = false;
        for (size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] != 0 && kCp1252High[k] == cp) {
                out.push_back(uint8_t(0x80 + k));
                found = true;
                break;
            }
        }
        if (!found) {
            throw JetError(fmt::format(
                "{}: the character U+{:04X} '{}' cannot be stored in an Access 97 file (code page "
                "1252 has no such character)",
                what, cp, text.substr(at, i - at)));
        }
    }
}

}  // namespace velunder::jet
