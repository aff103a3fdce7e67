/*
 * Expands run-length coded byte tables into flat arrays of CharCode, so that a key builder finds a
 * character's codes with one index. Each accessor decodes its table on the first call and keeps it
 * in a function-local static; later calls only hand out the pointer. The decoder throws
 * std::logic_error on a table that does not fit exactly, and the static then stays unset, so the
 * next call decodes again.
 */
#include "jet/text/CollationTable.h"

#include <cstddef>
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

// Reads the run list of the generated tables into one code per character.
std::vector<CharCode> decodeRuns(const uint8_t* data, size_t size, size_t count) {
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
        // Bit 3 of the head byte matters only for InternationalExt: head 0x0D gives flag 2, head
        // 0x05 gives 3.
        code.kanaFlag = code.cls == CharClass::InternationalExt ? ((head & 0x08) ? 2 : 3) : 0;
        const bool step = (head & 0x80) != 0;
        code.inlineLen = next();
        // Must come before the copy: inlineBytes has a fixed size of 8, and a longer code would be
        // written past its end.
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
            if (ch >= count) {
                throw std::logic_error("collation table too long");
            }
            table[ch++] = code;
            if (step) {
                // The inline code of the next character is one more, as a big-endian number.
                for (int b = code.inlineLen - 1; b >= 0; --b) {
                    // A byte that wraps to 0 carries into the byte before it: 60 FF becomes 61 00,
                    // while 60 41 stops at 60 42.
                    if (++code.inlineBytes[b] != 0) {
                        break;
                    }
                }
            }
        }
    }
    // The accessors index without a bounds check, which relies on the table having exactly one
    // entry for each of the `count` characters.
    if (ch != count) {
        throw std::logic_error("collation table too short");
    }
    return table;
}

}  // namespace

const CharCode* generalTable() {
    static const std::vector<CharCode> table =
        decodeRuns(collation_data::kGeneralRuns, collation_data::kGeneralRunsSize, 0x10000);
    return table.data();
}

const CharCode* general2010Table() {
    static const std::vector<CharCode> table =
        decodeRuns(collation_data::kGeneral2010Runs, collation_data::kGeneral2010RunsSize, 0x10000);
    return table.data();
}

const CharCode* general97Table() {
    static const std::vector<CharCode> table =
        decodeRuns(collation_data::kGeneral97Codes, collation_data::kGeneral97CodesSize, 256);
    return table.data();
}

}  // namespace velunder::jet::collation
