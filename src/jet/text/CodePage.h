#pragma once

// Jet 3 stores text in the database's code page. These are the single-byte Windows and DOS code
// pages we can decode to UTF-8; any other code page is refused by name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velunder::jet {

namespace detail {
struct SingleByteTable {
    uint16_t codePage;
    const uint16_t* upper;  // 128 entries for bytes 0x80-0xFF; 0xFFFF = no character
};
extern const SingleByteTable kSingleByteTables[];
extern const size_t kSingleByteTableCount;
extern const uint16_t kCp1252[128];
int cp1252HighByte(char32_t cp);
}  // namespace detail

// Code page 1252, the one this engine writes Jet 3 text in (and MySQL's latin1): the character of
// a byte, and the byte of a character, -1 where the code page has none. The five bytes 1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, as
// Windows converts them.
inline char32_t cp1252Char(uint8_t b) {
    return b < 0x80 ? b : detail::kCp1252[b - 0x80];
}
inline int cp1252Byte(char32_t cp) {
    return cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? static_cast<int>(cp)
                                                   : detail::cp1252HighByte(cp);
}

class CodePage {
  public:
    // Throws JetError naming the code page when it is not one we decode.
    static CodePage forId(uint16_t id);
    static bool isKnown(uint16_t id);

    uint16_t id() const { return id_; }
    // Appends the UTF-8 form of `bytes`; throws JetError on a byte the code page leaves undefined.
    void appendUtf8(std::span<const uint8_t> bytes, std::string& out) const;
    std::string toUtf8(std::span<const uint8_t> bytes) const {
        std::string s;
        appendUtf8(bytes, s);
        return s;
    }

  private:
    CodePage(uint16_t id, const uint16_t* upper) : id_(id), upper_(upper) {}
    uint16_t id_;
    const uint16_t* upper_;
};

// Appends code point `cp` as UTF-8. Surrogate code points (a lone half in UCS-2 text) are
// written in the same three-byte shape so nothing is lost; the JSON writer escapes them.
void appendUtf8(uint32_t cp, std::string& out);

// Appends UCS-2 little-endian text (surrogate pairs combined) as UTF-8.
void appendUcs2(std::span<const uint8_t> bytes, std::string& out);

// Jet 4 text as stored in a row or long value: UCS-2, or the compressed form that starts with
// FF FE and toggles between one-byte and two-byte characters at each 0x00.
void appendUnicodeText(std::span<const uint8_t> bytes, std::string& out);

}  // namespace velunder::jet

namespace velunder::jet {

// Turns stored text into UTF-8 the way the file's version stores it: code-page bytes (names
// included), or UCS-2, plain or compressed (Format::has.unicodeText).
class TextDecoder {
  public:
    TextDecoder(bool unicode, uint16_t codePage) : unicode_(unicode), codePageId_(codePage) {
        if (!unicode && CodePage::isKnown(codePage)) {
            codePage_ = CodePage::forId(codePage);
        }
    }
    bool unicode() const { return unicode_; }
    // Column data (Unicode text may be compressed).
    void appendText(std::span<const uint8_t> bytes, std::string& out) const {
        if (unicode_) {
            appendUnicodeText(bytes, out);
        } else {
            codePage().appendUtf8(bytes, out);
        }
    }
    // Object names and property names: never compressed.
    std::string name(std::span<const uint8_t> bytes) const {
        std::string s;
        if (unicode_) {
            appendUcs2(bytes, s);
        } else {
            codePage().appendUtf8(bytes, s);
        }
        return s;
    }

  private:
    const CodePage& codePage() const {
        if (!codePage_) {
            CodePage::forId(codePageId_);  // throws, naming the code page
        }
        return *codePage_;
    }
    bool unicode_;
    uint16_t codePageId_;
    std::optional<CodePage> codePage_;
};

}  // namespace velunder::jet
