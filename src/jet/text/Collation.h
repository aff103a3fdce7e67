#pragma once

// Text index keys under the General sort orders Access writes:
//  - Access 2000/XP (Jet 4), and Access 2007 onwards under "General - Legacy": "General",
//    collation 1033, version 0, over UTF-16 text;
//  - Access 2010 onwards under "General": collation 1033, version 1, over UTF-16 text; the same
//    key layout with other per-character codes;
//  - Access 97 (Jet 3): "General" 97, over the code-page bytes of the text.
// Each function appends the value part of one key column (everything after the column's flag
// byte). Only the first 255 characters are indexed, and trailing spaces are not.
// Layout: docs/format.md#text-keys

#include <cstdint>
#include <span>
#include <string_view>

#include "jet/format/Value.h"

namespace velunder::jet {

// Characters of an indexed text value that take part in its key.
inline constexpr size_t kMaxIndexedTextChars = 255;

// Appends the General (Access 2000) key of `text`. Throws JetError naming the character
// (U+XXXX) when the text holds one whose key is not known with confidence: surrogates (and so
// every character beyond U+FFFF), U+0000, U+FFFE, and a ligature such as Œ, Ĳ or ﬁ followed by
// an accented or unprintable character.
void appendGeneralTextKey(Bytes& out, std::u16string_view text, bool ascending);

// True when appendGeneralTextKey accepts this code point.
bool generalSortKnows(char32_t codePoint);

// Appends the General (Access 2010) key of `text`. Refuses the same kinds of character as
// appendGeneralTextKey; its ligatures and digraphs include Ü and ü, which this order spells "ue".
void appendGeneral2010TextKey(Bytes& out, std::u16string_view text, bool ascending);

// True when appendGeneral2010TextKey accepts this code point.
bool general2010SortKnows(char32_t codePoint);

// Appends the General 97 (Access 97) key of `text`, given as code-page bytes as stored in the
// row. Throws JetError naming the character for the few keys not known with confidence: Ctrl-Z,
// and the ligatures Æ æ Œ œ followed by an accented letter.
void appendGeneral97TextKey(Bytes& out, std::span<const uint8_t> text, bool ascending);

}  // namespace velunder::jet
