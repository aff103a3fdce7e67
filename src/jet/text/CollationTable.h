#pragma once

// Per-character sort codes of the General sort orders, decoded from the compact tables in
// CollationGeneralData.cpp, CollationGeneral2010Data.cpp and CollationGeneral97Data.cpp. Internal
// to the collation code.

#include <array>
#include <cstdint>

namespace velunder::jet::collation {

// How a character takes part in a text key. The numbers are those of the generated tables.
enum class CharClass : uint8_t {
    Ignored = 0,           // contributes nothing
    Simple = 1,            // inline code only
    International = 2,     // inline code of its base letter plus an accent code
    Unprintable = 3,       // no inline code; recorded with its position after the text
    UnprintableExt = 4,    // modifies the previous accent code
    InternationalExt = 5,  // inline, optional accent code and a kana flag
    Significant = 6,       // Access 97: a base letter that other letters carry accents over
    Unknown = 7,           // an entry no table filled
};

struct CharCode {
    CharClass cls = CharClass::Unknown;
    uint8_t inlineLen = 0;  // for Unprintable: the length of its trailer code
    uint8_t extraLen = 0;   // for UnprintableExt: 1, the modifier
    uint8_t kanaFlag = 0;   // InternationalExt: 2 or 3
    // The Access 2010 order spells a letter in two bytes, so a ligature takes up to eight.
    std::array<uint8_t, 8> inlineBytes{};
    std::array<uint8_t, 3> extraBytes{};
};

// Access 2000 General (collation 1033, version 0): 65,536 codes, by UTF-16 code unit, the
// surrogate halves included (each sorts on its own, as an accented letter).
const CharCode* generalTable();
inline const CharCode& generalCode(char16_t unit) {
    return generalTable()[unit];
}

// Access 2010 General (collation 1033, version 1): 65,536 codes, by UTF-16 code unit.
const CharCode* general2010Table();

// Access 97 General: 256 codes, by code-page byte.
const CharCode* general97Table();
inline const CharCode& general97Code(uint8_t byte) {
    return general97Table()[byte];
}

}  // namespace velunder::jet::collation
