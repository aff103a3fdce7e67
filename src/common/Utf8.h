#pragma once

// Reading the program's text, UTF-8, one code point at a time: the one decoder behind the
// engine's text encoders and sort keys, the ADO layer's length checks and the MySQL charset
// choice. Inline, as it runs for every character of every text value copied.

#include <cstddef>
#include <string_view>

namespace velunder {

enum class Utf8Fault {
    None,
    BadLeadByte,  // a byte that cannot start a sequence (0x80..0xBF, 0xF8..0xFF)
    Truncated,    // the text ends inside a sequence
    BadSequence,  // a byte inside the sequence is not 10xxxxxx, an overlong form, or past U+10FFFF
};

// Decodes the code point at `s[i]` into `cp` and moves `i` past it; on a fault `i` stays where it
// was. Surrogate code points (U+D800..U+DFFF) decode like any other: the engine's reader writes a
// lone UTF-16 half in that shape, and each caller decides whether it takes one.
inline Utf8Fault decodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return Utf8Fault::None;
    }
    size_t extra;
    char32_t v;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        v = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        v = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        v = b0 & 0x07;
    } else {
        return Utf8Fault::BadLeadByte;
    }
    if (i + extra >= s.size()) {
        return Utf8Fault::Truncated;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return Utf8Fault::BadSequence;
        }
        v = (v << 6) | (b & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (v < kSmallest[extra] || v > 0x10FFFF) {
        return Utf8Fault::BadSequence;
    }
    cp = v;
    i += extra + 1;
    return Utf8Fault::None;
}

constexpr bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

}  // namespace velunder
