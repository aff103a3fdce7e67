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

// Appends the General (Access 2000) key of `text`. Every UTF-16 unit has a code, the halves
// of a surrogate pair (emoji and the rest beyond U+FFFF) included, so every text has a key.
void appendGeneralTextKey(Bytes& out, std::u16string_view text, bool ascending);

// Appends the General (Access 2010) key of `text`; the same assembly with other codes. Ligatures
// and digraphs, Ü and ü among them ("ue"), count as one character wherever accents are placed.
void appendGeneral2010TextKey(Bytes& out, std::u16string_view text, bool ascending);

// Appends the General 97 (Access 97) key of `text`, given as code-page bytes as stored in the
// row. Throws JetError naming the character for the one kind of key not known with confidence:
// the ligatures Æ æ Œ œ followed by an accented letter, where the published codes and Access's
// own keys part for the like ß.
void appendGeneral97TextKey(Bytes& out, std::span<const uint8_t> text, bool ascending);

}  // namespace velunder::jet
