// Text keys under the General orders of Access 2000 (collation 1033, version 0) and of Access
// 2010 and later (version 1). The two share the way a key is assembled and differ only in the
// per-character codes.
//
// A key has up to four parts after the inline codes of the characters:
//  - accent codes, one position per character with an inline code (0x02 = no accent);
//  - kana flags (2 bits each) for the "international extended" characters;
//  - a trailer recording each unprintable character with its position.
// The parts are separated by 0x01 bytes; a descending key is the inverted ascending one.

#include <cstdint>
#include <cstring>

#include "jet/text/Collation.h"
#include "jet/text/CollationTable.h"

namespace velunder::jet {
namespace {

using collation::CharClass;
using collation::CharCode;

constexpr uint8_t kEndOfText = 0x01;
constexpr uint8_t kEndOfValue = 0x00;
constexpr uint8_t kNoAccent = 0x02;
constexpr uint8_t kUnprintableMark = 0x06;
constexpr uint8_t kKanaFlagDefault = 3;
constexpr uint8_t kKanaByteStart = 0x80;
constexpr uint8_t kKanaSuffix[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
constexpr uint8_t kKanaBeforeUnprintable = 0xFF;

// The accent part, with the bookkeeping the unprintable positions depend on.
struct AccentCodes {
    Bytes bytes;
    size_t chars = 0;              // characters whose position the part already covers
    size_t modifierPrefixLen = 0;  // 1 when the part was started by a modifier alone
    bool started = false;
};

void addAccent(AccentCodes& acc, size_t charPos, const CharCode& code) {
    acc.started = true;
    if (acc.chars < charPos) {
        acc.bytes.insert(acc.bytes.end(), charPos - acc.chars, kNoAccent);
        acc.chars = charPos;
    }
    if (code.cls != CharClass::UnprintableExt) {
        acc.bytes.insert(acc.bytes.end(), code.extraBytes.begin(),
                         code.extraBytes.begin() + code.extraLen);
        ++acc.chars;
        return;
    }
    // A modifier changes the accent code before it and takes no position of its own.
    const uint8_t modifier = code.extraBytes[0];
    if (!acc.bytes.empty()) {
        acc.bytes.back() = static_cast<uint8_t>(acc.bytes.back() + modifier);
    } else {
        acc.bytes.push_back(modifier);
        acc.modifierPrefixLen = 1;
    }
}

void addUnprintable(Bytes& trailer, const AccentCodes& acc, size_t charPos, const CharCode& code) {
    // The position counts bytes of the accent part as it would stand at this character.
    size_t pos = charPos;
    if (acc.started) {
        pos = acc.bytes.size() + (charPos - acc.chars) - acc.modifierPrefixLen;
    }
    const unsigned tag = static_cast<unsigned>((7 + 4 * pos) | 0x8000);
    trailer.push_back(static_cast<uint8_t>((tag >> 8) & 0xFF));
    trailer.push_back(static_cast<uint8_t>(tag & 0xFF));
    trailer.push_back(kUnprintableMark);
    trailer.insert(trailer.end(), code.inlineBytes.begin(),
                   code.inlineBytes.begin() + code.inlineLen);
}

void appendKanaFlags(Bytes& out, Bytes flags) {
    while (!flags.empty() && flags.back() == kKanaFlagDefault) {
        flags.pop_back();
    }
    uint8_t cur = kKanaByteStart;
    int inByte = 0;
    for (uint8_t f : flags) {
        cur = static_cast<uint8_t>(cur | (f << ((2 - inByte) * 2)));
        if (++inByte == 3) {
            out.push_back(cur);
            cur = kKanaByteStart;
            inByte = 0;
        }
    }
    if (inByte > 0) {
        out.push_back(cur);
    }
    out.insert(out.end(), std::begin(kKanaSuffix), std::end(kKanaSuffix));
}

void appendTextKey(Bytes& out, std::u16string_view text, bool ascending, const CharCode* table) {
    if (text.size() > kMaxIndexedTextChars) {
        text = text.substr(0, kMaxIndexedTextChars);
    }
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }

    const size_t start = out.size();
    AccentCodes accents;
    Bytes trailer;
    bool haveUnprintable = false;
    Bytes kana;
    bool haveKana = false;
    // Counts the characters with an inline code, one each: a ligature such as ß or Œ, whose code
    // spells two letters, and each half of a surrogate pair count once.
    size_t charPos = 0;

    for (size_t i = 0; i < text.size(); ++i) {
        const CharCode* at = &table[text[i]];
        if (at->cls == CharClass::Simple) {
            // Most characters: the inline code and nothing else to record. A stretch of them is
            // gathered on the stack, each code copied whole (eight bytes, of which its length
            // count), and goes to the key in one piece.
            uint8_t simple[kMaxIndexedTextChars * 8 + 8];
            size_t used = 0;
            do {
                std::memcpy(simple + used, at->inlineBytes.data(), 8);
                used += at->inlineLen;
                charPos += at->inlineLen > 0 ? 1 : 0;
                if (++i == text.size()) {
                    break;
                }
                at = &table[text[i]];
            } while (at->cls == CharClass::Simple);
            out.insert(out.end(), simple, simple + used);
            if (i == text.size()) {
                break;
            }
        }
        const CharCode& code = *at;
        const size_t pos = charPos;
        if (code.cls != CharClass::Unprintable && code.inlineLen > 0) {
            for (unsigned k = 0; k < code.inlineLen; ++k) {
                out.push_back(code.inlineBytes[k]);
            }
            ++charPos;
        }
        if (code.cls == CharClass::Simple) {
            continue;  // the common case: nothing more to record
        }
        switch (code.cls) {
            case CharClass::International:
            case CharClass::InternationalExt:
                if (code.extraLen > 0) {
                    addAccent(accents, pos, code);
                }
                if (code.cls == CharClass::InternationalExt) {
                    kana.push_back(code.kanaFlag);
                    haveKana = true;
                }
                break;
            case CharClass::UnprintableExt:
                if (code.extraBytes[0] != 0) {
                    addAccent(accents, pos, code);
                }
                break;
            case CharClass::Unprintable:
                addUnprintable(trailer, accents, pos, code);
                haveUnprintable = true;
                break;
            default:
                break;
        }
    }

    out.push_back(kEndOfText);
    Bytes& acc = accents.bytes;
    while (!acc.empty() && acc.back() <= kNoAccent) {
        acc.pop_back();
    }
    out.insert(out.end(), acc.begin(), acc.end());
    if (haveKana || haveUnprintable) {
        out.push_back(kEndOfText);
        out.push_back(kEndOfText);
        if (haveKana) {
            appendKanaFlags(out, std::move(kana));
            if (haveUnprintable) {
                out.push_back(kKanaBeforeUnprintable);
            }
        }
        if (haveUnprintable) {
            out.push_back(kEndOfText);
            out.insert(out.end(), trailer.begin(), trailer.end());
        }
    }
    if (!ascending) {
        out.push_back(kEndOfValue);
        for (size_t i = start; i < out.size(); ++i) {
            out[i] = static_cast<uint8_t>(~out[i]);
        }
    }
    out.push_back(kEndOfValue);
}

}  // namespace

void appendGeneralTextKey(Bytes& out, std::u16string_view text, bool ascending) {
    appendTextKey(out, text, ascending, collation::generalTable());
}

void appendGeneral2010TextKey(Bytes& out, std::u16string_view text, bool ascending) {
    appendTextKey(out, text, ascending, collation::general2010Table());
}

}  // namespace velunder::jet
