#pragma once

// Text as Jet stores it, from the program's UTF-8: UCS-2 little-endian (Jet 4), optionally in the
// compressed form, or bytes of code page 1252 (Jet 3). Failures throw JetError with the text
// `what` (e.g. "column 'Name' of table 'T'") in the message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunder::jet {

// UTF-8 to UTF-16 code units; invalid UTF-8 is refused.
void utf8ToUtf16(std::string_view text, std::vector<uint16_t>& out, const std::string& what);

// The lengths, in characters, of text Jet 4 stores compressed (given characters that allow it).
inline bool isCompressibleLength(size_t units) {
    return units >= 3 && units <= 1024;
}

// UTF-16 units as stored by Jet 4: plain UCS-2 LE, or, when `compress` and every unit is in
// U+0001..U+00FF and the text is 3..1024 units long, the marker FF FE and one byte per character.
void encodeUnicodeText(const std::vector<uint16_t>& units, bool compress,
                       std::vector<uint8_t>& out);

// UTF-8 to code page 1252; a character the code page cannot hold is refused, naming it.
void utf8ToCp1252(std::string_view text, std::vector<uint8_t>& out, const std::string& what);

}  // namespace velunder::jet
