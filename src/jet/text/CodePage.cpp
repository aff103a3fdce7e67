/*
 * Converts stored text to UTF-8, appending to the caller's string. Code-page bytes are looked up
 * one at a time in a table for the upper half, while two-byte text passes through a sink that
 * holds back a high surrogate until the next unit arrives. Compressed text is expanded into the
 * same sink, and text without the marker is handled as plain UCS-2.
 */
#include "jet/text/CodePage.h"

#include <cstdio>

#include "jet/format/Flags.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

// Only bytes 0x80-0x9F are searched, because cp1252Byte answers for the rest itself. A match at k
// = 5 gives 0x85.
int detail::cp1252HighByte(char32_t cp) {
    for (int k = 0; k < 32; ++k) {
        if (kCp1252[k] == cp) {
            return 0x80 + k;
        }
    }
    return -1;
}

// TextDecoder asks this before calling forId, so an unsupported code page raises its error when
// text is decoded, not on construction.
bool CodePage::isKnown(uint16_t id) {
    for (size_t i = 0; i < detail::kSingleByteTableCount; ++i) {
        if (detail::kSingleByteTables[i].codePage == id) {
            return true;
        }
    }
    return false;
}

CodePage CodePage::forId(uint16_t id) {
    for (size_t i = 0; i < detail::kSingleByteTableCount; ++i) {
        if (detail::kSingleByteTables[i].codePage == id) {
            return CodePage(id, detail::kSingleByteTables[i].upper);
        }
    }
    throw JetError("code page " + std::to_string(id) +
                   " is not supported for Jet 3 text (supported: 437, 850, 852, 866, 874, "
                   "1250-1258)");
}

void CodePage::appendUtf8(std::span<const uint8_t> bytes, std::string& out) const {
    for (uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        uint16_t cp = upper_[b - 0x80];
        // The throw leaves the characters before the bad byte already appended to `out`.
        if (cp == 0xFFFF) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b);
            throw JetError(std::string("byte ") + hex + " has no character in code page " +
                           std::to_string(id_));
        }
        // The qualifier is needed because the member function of the same name hides the free one.
        jet::appendUtf8(cp, out);
    }
}

void appendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // For example, 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Feeds UTF-16 code units and combines surrogate pairs.
class Utf16Sink {
  public:
    explicit Utf16Sink(std::string& out) : out_(out) {}
    void put(uint16_t u) {
        if (pendingHigh_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                uint32_t cp =
                    0x10000 + ((static_cast<uint32_t>(pendingHigh_) - 0xD800) << 10) + (u - 0xDC00);
                pendingHigh_ = 0;
                appendUtf8(cp, out_);
                return;
            }
            // The held half had no partner, so it is written alone; `u` is then treated afresh and
            // may itself be a high half.
            appendUtf8(pendingHigh_, out_);
            pendingHigh_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            pendingHigh_ = u;
            return;
        }
        if (u < 0x80) {
            out_.push_back(static_cast<char>(u));
        } else {
            appendUtf8(u, out_);
        }
    }
    // Must be called after the last unit, or a high half at the very end would be lost.
    void finish() {
        if (pendingHigh_) {
            appendUtf8(pendingHigh_, out_);
            pendingHigh_ = 0;
        }
    }

  private:
    std::string& out_;
    uint16_t pendingHigh_ = 0;
};

}  // namespace

void appendUcs2(std::span<const uint8_t> bytes, std::string& out) {
    Utf16Sink sink(out);
    out.reserve(out.size() + bytes.size() / 2);
    // An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        sink.put(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    sink.finish();
}

void appendUnicodeText(std::span<const uint8_t> bytes, std::string& out) {
    if (bytes.size() < 2 || bytes[0] != kCompressedTextMarker[0] ||
        bytes[1] != kCompressedTextMarker[1]) {
        appendUcs2(bytes, out);
        return;
    }
    Utf16Sink sink(out);
    out.reserve(out.size() + bytes.size());
    bool compressed = true;
    size_t i = 2;
    while (i < bytes.size()) {
        // Zero is tested only where a character starts, so the zero high byte of a two-byte
        // character is data. FF FE 41 00 AC 20 00 42 yields 0x41, 0x20AC and 0x42.
        if (bytes[i] == 0) {
            compressed = !compressed;
            ++i;
            continue;
        }
        if (compressed) {
            // A one-byte character is the code unit of the same value; no code page is involved.
            sink.put(bytes[i]);
            ++i;
        } else {
            if (i + 1 >= bytes.size()) {
                break;  // a dangling odd byte carries no character
            }
            sink.put(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
            i += 2;
        }
    }
    sink.finish();
}

}  // namespace velunder::jet
