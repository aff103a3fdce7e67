// Text conversions the key encoder needs: UTF-8 to UTF-16 (Access 2000 keys) and to code page
// 1252 (Access 97 keys).

#include <fmt/format.h>

#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"

namespace velunder::jet {
namespace {

// Decodes one UTF-8 sequence at `i`, advancing it. Throws on malformed input.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    size_t len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        throw JetError(fmt::format("text is not valid UTF-8 (byte 0x{:02X} at offset {})", b0, i));
    }
    if (i + len > s.size()) {
        throw JetError(fmt::format("text is not valid UTF-8 (truncated sequence at offset {})", i));
    }
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            throw JetError(fmt::format("text is not valid UTF-8 (bad sequence at offset {})", i));
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogate code points pass: the reader writes a lone UCS-2 half in this shape, and the
    // collation then names it as the character it cannot key.
    if (cp < kMinForLength[len] || cp > 0x10FFFF) {
        throw JetError(fmt::format("text is not valid UTF-8 (bad sequence at offset {})", i));
    }
    i += len;
    return cp;
}

// Characters of code page 1252 at bytes 0x80-0x9F; 0 marks the five bytes Windows maps to the
// C1 control of the same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (int k = 0; k < 32; ++k) {
        const char16_t mapped = kCp1252High[k] != 0 ? kCp1252High[k] : char16_t(0x80 + k);
        if (mapped == cp) {
            return 0x80 + k;
        }
    }
    return -1;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

size_t utf8ToUtf16Prefix(std::string_view utf8, std::span<char16_t> out) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size() && n < out.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {  // the common case
            out[n++] = b;
            ++i;
            continue;
        }
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            if (n < out.size()) {
                out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
        } else {
            out[n++] = static_cast<char16_t>(cp);
        }
    }
    return n;
}

size_t utf8ToCp1252Prefix(std::string_view utf8, std::span<uint8_t> out) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size() && n < out.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        const int b = cp1252Byte(cp);
        if (b < 0) {
            throw JetError(fmt::format(
                "character U+{:04X} does not exist in code page 1252, which Access 97 text uses",
                static_cast<uint32_t>(cp)));
        }
        out[n++] = static_cast<uint8_t>(b);
    }
    return n;
}

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        const int b = cp1252Byte(cp);
        if (b < 0) {
            throw JetError(fmt::format(
                "character U+{:04X} does not exist in code page 1252, which Access 97 text uses",
                static_cast<uint32_t>(cp)));
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

}  // namespace velunder::jet
