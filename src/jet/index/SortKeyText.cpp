// Text conversions the key encoder needs: UTF-8 to UTF-16 (Access 2000 keys) and to code page
// 1252 (Access 97 keys).

#include <fmt/format.h>

#include "common/Utf8.h"
#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {
namespace {

// Decodes one UTF-8 sequence at `i`, advancing it. Throws on malformed input. Surrogate code
// points pass: the reader writes a lone UCS-2 half in this shape, and it has a key of its own.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    char32_t cp = 0;
    switch (decodeUtf8(s, i, cp)) {
        case Utf8Fault::None:
            return cp;
        case Utf8Fault::BadLeadByte:
            throw JetError(fmt::format("text is not valid UTF-8 (byte 0x{:02X} at offset {})",
                                       static_cast<uint8_t>(s[i]), i));
        case Utf8Fault::Truncated:
            throw JetError(
                fmt::format("text is not valid UTF-8 (truncated sequence at offset {})", i));
        case Utf8Fault::BadSequence:
            break;
    }
    throw JetError(fmt::format("text is not valid UTF-8 (bad sequence at offset {})", i));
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
