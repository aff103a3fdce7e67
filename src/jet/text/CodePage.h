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
}  // namespace detail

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
void appendJet4Text(std::span<const uint8_t> bytes, std::string& out);

}  // namespace velunder::jet

namespace velunder::jet {

// Turns stored text into UTF-8 the way the file's Jet version stores it: code-page bytes in
// Jet 3 (names included), UCS-2 or compressed UCS-2 in Jet 4.
class TextDecoder {
  public:
    TextDecoder(bool jet4, uint16_t codePage) : jet4_(jet4), codePageId_(codePage) {
        if (!jet4 && CodePage::isKnown(codePage)) {
            codePage_ = CodePage::forId(codePage);
        }
    }
    bool jet4() const { return jet4_; }
    // Column data (Jet 4: may be compressed).
    void appendText(std::span<const uint8_t> bytes, std::string& out) const {
        if (jet4_) {
            appendJet4Text(bytes, out);
        } else {
            codePage().appendUtf8(bytes, out);
        }
    }
    // Object names and property names: never compressed.
    std::string name(std::span<const uint8_t> bytes) const {
        std::string s;
        if (jet4_) {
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
    bool jet4_;
    uint16_t codePageId_;
    std::optional<CodePage> codePage_;
};

}  // namespace velunder::jet
