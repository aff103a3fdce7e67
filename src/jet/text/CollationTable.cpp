#include "jet/text/CollationTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace velunder::jet::collation_data {
extern const uint8_t kGeneralRuns[];
extern const size_t kGeneralRunsSize;
extern const uint8_t kGeneral2010Runs[];
extern const size_t kGeneral2010RunsSize;
extern const uint8_t kGeneral97Codes[];
extern const size_t kGeneral97CodesSize;
}  // namespace velunder::jet::collation_data

namespace velunder::jet::collation {
namespace {

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kLastSurrogate = 0xDFFF;

// Reads the run list of the generated tables into one code per character. `skipSurrogates`: the
// Access 2000 table has no entries for U+D800-U+DFFF (they stay Unknown).
std::vector<CharCode> decodeRuns(const uint8_t* data, size_t size, size_t count,
                                 bool skipSurrogates) {
    std::vector<CharCode> table(count);
    size_t pos = 0;
    size_t ch = 0;
    auto next = [&]() -> uint8_t {
        if (pos >= size) {
            throw std::logic_error("collation table truncated");
        }
        return data[pos++];
    };
    while (pos < size) {
        const uint8_t head = next();
        const unsigned runLength = (unsigned{next()} << 8) | next();
        CharCode code;
        code.cls = static_cast<CharClass>(head & 0x07);
        code.kanaFlag = code.cls == CharClass::InternationalExt ? ((head & 0x08) ? 2 : 3) : 0;
        const bool step = (head & 0x80) != 0;
        code.inlineLen = next();
        if (code.inlineLen > code.inlineBytes.size()) {
            throw std::logic_error("collation table: inline code too long");
        }
        for (unsigned i = 0; i < code.inlineLen; ++i) {
            code.inlineBytes[i] = next();
        }
        code.extraLen = next();
        if (code.extraLen > code.extraBytes.size()) {
            throw std::logic_error("collation table: extra code too long");
        }
        for (unsigned i = 0; i < code.extraLen; ++i) {
            code.extraBytes[i] = next();
        }
        for (unsigned i = 0; i < runLength; ++i) {
            if (skipSurrogates && ch == kFirstSurrogate) {
                ch = size_t{kLastSurrogate} + 1;
            }
            if (ch >= count) {
                throw std::logic_error("collation table too long");
            }
            table[ch++] = code;
            if (step) {
                // The inline code of the next character is one more, as a big-endian number.
                for (int b = code.inlineLen - 1; b >= 0; --b) {
                    if (++code.inlineBytes[b] != 0) {
                        break;
                    }
                }
            }
        }
    }
    if (ch != count) {
        throw std::logic_error("collation table too short");
    }
    return table;
}

// Inline codes of the letters a-z in the Access 2000 General order (one byte each) and in the
// Access 2010 order (0x0E and one of these bytes).
constexpr uint8_t kLetters2000[] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                    0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                    0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
constexpr uint8_t kLetterLead2010 = 0x0E;
constexpr uint8_t kLetters2010[] = {0x02, 0x09, 0x0A, 0x1A, 0x21, 0x23, 0x25, 0x2C, 0x32,
                                    0x35, 0x36, 0x48, 0x51, 0x70, 0x7C, 0x7E, 0x89, 0x8A,
                                    0x91, 0x99, 0x9F, 0xA2, 0xA4, 0xA6, 0xA7, 0xA9};

bool isLetterCode(const uint8_t (&letters)[26], uint8_t b) {
    return std::find(std::begin(letters), std::end(letters), b) != std::end(letters);
}

// A ligature or digraph: an inline code that spells two or more letters.
bool spellsLetters2000(const CharCode& c) {
    return c.inlineLen >= 2 &&
           std::all_of(c.inlineBytes.begin(), c.inlineBytes.begin() + c.inlineLen,
                       [](uint8_t b) { return isLetterCode(kLetters2000, b); });
}

bool spellsLetters2010(const CharCode& c) {
    if (c.inlineLen < 4 || c.inlineLen % 2 != 0) {
        return false;
    }
    for (unsigned i = 0; i < c.inlineLen; i += 2) {
        if (c.inlineBytes[i] != kLetterLead2010 ||
            !isLetterCode(kLetters2010, c.inlineBytes[i + 1])) {
            return false;
        }
    }
    return true;
}

void markExpansions(std::vector<CharCode>& table, bool (*spellsLetters)(const CharCode&)) {
    for (CharCode& c : table) {
        if ((c.cls == CharClass::Simple || c.cls == CharClass::International) && spellsLetters(c)) {
            c.expansion = true;
        }
    }
}

// The published codes of U+FFFE were not observed: Access replaced the character before
// indexing it. Its own key is unknown. U+0000 is published as ignored, but Access 97 gives NUL a
// code like any control character, so "ignored" is doubtful.
void refuseUnobserved(std::vector<CharCode>& table) {
    table[0xFFFE] = CharCode{};
    table[0x0000] = CharCode{};
}

std::vector<CharCode> buildGeneral() {
    std::vector<CharCode> table =
        decodeRuns(collation_data::kGeneralRuns, collation_data::kGeneralRunsSize, 0x10000, true);
    markExpansions(table, spellsLetters2000);
    // Æ Þ ß æ þ followed by accented letters appear in an index Access 2003 wrote
    // (testUnicodeCompV2003.mdb, the Latin-1 row): each counts as one position.
    for (char16_t settled : {u'\u00C6', u'\u00DE', u'\u00DF', u'\u00E6', u'\u00FE'}) {
        table[settled].expansion = false;
    }
    refuseUnobserved(table);
    return table;
}

// The same rules over the Access 2010 codes. That order also spells Ü and ü as "ue"; no key
// Access 2010 wrote shows how many positions any such character takes, so none is settled.
std::vector<CharCode> buildGeneral2010() {
    std::vector<CharCode> table = decodeRuns(collation_data::kGeneral2010Runs,
                                             collation_data::kGeneral2010RunsSize, 0x10000, true);
    markExpansions(table, spellsLetters2010);
    refuseUnobserved(table);
    return table;
}

}  // namespace

const CharCode* generalTable() {
    static const std::vector<CharCode> table = buildGeneral();
    return table.data();
}

const CharCode* general2010Table() {
    static const std::vector<CharCode> table = buildGeneral2010();
    return table.data();
}

const CharCode* general97Table() {
    static const std::vector<CharCode> table = decodeRuns(
        collation_data::kGeneral97Codes, collation_data::kGeneral97CodesSize, 256, false);
    return table.data();
}

}  // namespace velunder::jet::collation
