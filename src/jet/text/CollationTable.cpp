#include "jet/text/CollationTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace velunder::jet::collation_data {
extern const uint8_t kGeneralRuns[];
extern const size_t kGeneralRunsSize;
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

// Inline codes of the letters a-z in the Access 2000 General order.
bool isLetterCode(uint8_t b) {
    static constexpr uint8_t kLetters[] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                           0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                           0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
    return std::find(std::begin(kLetters), std::end(kLetters), b) != std::end(kLetters);
}

std::vector<CharCode> buildGeneral() {
    std::vector<CharCode> table =
        decodeRuns(collation_data::kGeneralRuns, collation_data::kGeneralRunsSize, 0x10000, true);
    for (CharCode& c : table) {
        if ((c.cls == CharClass::Simple || c.cls == CharClass::International) && c.inlineLen >= 2 &&
            std::all_of(c.inlineBytes.begin(), c.inlineBytes.begin() + c.inlineLen, isLetterCode)) {
            c.expansion = true;
        }
    }
    // Æ Þ ß æ þ followed by accented letters appear in an index Access 2003 wrote
    // (testUnicodeCompV2003.mdb, the Latin-1 row): each counts as one position.
    for (char16_t settled : {u'\u00C6', u'\u00DE', u'\u00DF', u'\u00E6', u'\u00FE'}) {
        table[settled].expansion = false;
    }
    // The published code of U+FFFE was not observed: Access replaced the character before
    // indexing it. Its own key is unknown. U+0000 is published as ignored, but Access 97 gives
    // NUL a code like any control character, so "ignored" is doubtful.
    table[0xFFFE] = CharCode{};
    table[0x0000] = CharCode{};
    return table;
}

}  // namespace

const CharCode* generalTable() {
    static const std::vector<CharCode> table = buildGeneral();
    return table.data();
}

const CharCode* general97Table() {
    static const std::vector<CharCode> table = decodeRuns(
        collation_data::kGeneral97Codes, collation_data::kGeneral97CodesSize, 256, false);
    return table.data();
}

}  // namespace velunder::jet::collation
