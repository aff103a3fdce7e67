// Text keys under the Access 97 General order: the inline codes of the bytes, then the accent
// codes as a stream of 4-bit nibbles (or a single 0x00 when no character carries an accent).

#include "jet/Collation.h"
#include "jet/CollationTable.h"

namespace velunder::jet {
namespace {

using collation::CharClass;

constexpr uint8_t kNoAccents = 0x00;
constexpr uint8_t kBoundNibble = 0x0;
constexpr uint8_t kPlaceholderNibble = 0x2;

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

    for (uint8_t b : text) {
        const auto& code = collation::general97Code(b);
        out.insert(out.end(), code.inlineBytes.begin(), code.inlineBytes.begin() + code.inlineLen);
        if (code.cls == CharClass::Significant) {
            ++pendingSignificant;
        } else if (code.cls == CharClass::International && code.extraLen > 0) {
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
