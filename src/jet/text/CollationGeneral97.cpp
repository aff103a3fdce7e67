// Text keys under the Access 97 General order: the inline codes of the bytes, then the accent
// codes as a stream of 4-bit nibbles (or a single 0x00 when no character carries an accent).

#include <fmt/format.h>

#include <cstdint>

#include "jet/format/JetError.h"
#include "jet/text/CodePage.h"
#include "jet/text/Collation.h"
#include "jet/text/CollationTable.h"

namespace velunder::jet {
namespace {

using collation::CharClass;

constexpr uint8_t kNoAccents = 0x00;
constexpr uint8_t kBoundNibble = 0x0;
constexpr uint8_t kPlaceholderNibble = 0x2;

// Each base letter that can carry an accent (A C E I N O S U Y) leaves a placeholder before the
// next accent code. ß spells "ss" and leaves two: Access wrote the Northwind supplier
// "Plutzer Lebensmittelgroßmärkte AG" with two more placeholders before the ä than its letters
// alone give.
constexpr uint8_t kSharpS = 0xDF;

// Æ æ Œ œ spell two such letters too, but no key Access wrote shows whether they leave
// placeholders: refused when an accent code follows them.
bool isUnsettledLigature(uint8_t b) {
    return b == 0xC6 || b == 0xE6 || b == 0x8C || b == 0x9C;
}

// NUL sorts like the other control characters (Northwind's MSysModules2 row "Lock" + NUL), not
// as an ignored character.
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kControlCode = 0x10;

[[noreturn]] void refuse(uint8_t b, const char* why) {
    throw JetError(
        fmt::format("character U+{:04X}{} has no known sort key in the General order "
                    "of Access 97; it cannot be placed in a text index",
                    static_cast<uint32_t>(cp1252Char(b)), why));
}

class NibbleWriter {
  public:
    explicit NibbleWriter(Bytes& out) : out_(out) {}
    void put(uint8_t nibble) {
        nibble &= 0x0F;
        if (high_) {
            out_.push_back(static_cast<uint8_t>(nibble << 4));
        } else {
            out_.back() = static_cast<uint8_t>(out_.back() | nibble);
        }
        high_ = !high_;
    }

  private:
    Bytes& out_;
    bool high_ = true;
};

}  // namespace

void appendGeneral97TextKey(Bytes& out, std::span<const uint8_t> text, bool ascending) {
    if (text.size() > kMaxIndexedTextChars) {
        text = text.first(kMaxIndexedTextChars);
    }
    while (!text.empty() && text.back() == ' ') {
        text = text.first(text.size() - 1);
    }

    const size_t start = out.size();
    Bytes accents;
    NibbleWriter nibbles(accents);
    bool haveAccents = false;
    size_t pendingSignificant = 0;  // base letters seen since the last accent code

    int ligatureAt = -1;  // an unsettled ligature seen before, by byte

    const auto* table = collation::general97Table();
    for (uint8_t b : text) {
        const auto& code = table[b];
        if (b == kNul) {
            out.push_back(kControlCode);
            continue;
        }
        out.insert(out.end(), code.inlineBytes.begin(), code.inlineBytes.begin() + code.inlineLen);
        if (isUnsettledLigature(b) && ligatureAt < 0) {
            ligatureAt = b;
        }
        if (code.cls == CharClass::Significant) {
            ++pendingSignificant;
        } else if (b == kSharpS) {
            pendingSignificant += 2;
        } else if (code.cls == CharClass::International && code.extraLen > 0) {
            if (ligatureAt >= 0) {
                out.resize(start);
                refuse(static_cast<uint8_t>(ligatureAt), " followed by an accented letter");
            }
            if (!haveAccents) {
                nibbles.put(kBoundNibble);
                haveAccents = true;
            }
            for (; pendingSignificant > 0; --pendingSignificant) {
                nibbles.put(kPlaceholderNibble);
            }
            nibbles.put(code.extraBytes[0]);
        }
    }
    if (haveAccents) {
        nibbles.put(kBoundNibble);
        out.insert(out.end(), accents.begin(), accents.end());
    } else {
        out.push_back(kNoAccents);
    }
    if (!ascending) {
        for (size_t i = start; i < out.size(); ++i) {
            out[i] = static_cast<uint8_t>(~out[i]);
        }
    }
}

}  // namespace velunder::jet
