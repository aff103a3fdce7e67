#include "jet/page/HeaderWriter.h"

#include <array>
#include <cmath>
#include <cstring>

#include "jet/format/ByteWriter.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

// The masked block of page 0 starts here (applyHeaderMask masks it).
constexpr uint32_t kMaskStart = kHeaderMaskOffset;

// Words 0x0100, 0x0101, 2, 3, 4, 5 at 0x18: identical in every file seen, meaning unknown.
constexpr std::array<uint32_t, 6> kLeadingWords{0x0100, 0x0101, 2, 3, 4, 5};

constexpr uint16_t kCodePage1252 = 1252;
constexpr uint16_t kGeneralSortOrder = 0x0409;  // "General", LCID 1033

// Jet 3: the byte at 0x38 is 0 or 1 in Access 97 files (meaning unknown) and the word at 0x56
// varies per file; Access 97's own testV1997.mdb holds 1 and 0x251E.
constexpr uint8_t kJet3Unknown38 = 1;
constexpr uint16_t kJet3Unknown56 = 0x251E;

// Jet 4: the double word at 0x6A varies per file (ADOX's file: 0x261C) and the clear bytes at
// 0x98 (0x654) and 0x9C ("4.0") are the same in every Jet 4 file; meanings unknown.
constexpr uint32_t kJet4Unknown6A = 0x261C;
constexpr uint32_t kJet4Unknown98 = 0x0654;
constexpr char kJet4EngineText[4] = {'4', '.', '0', 0};

// The last 512 bytes hold 256 pairs (counter, 1); a fresh file has counter 1 in the first pair
// and 0 in all others. Their purpose is unknown.
constexpr uint32_t kTailBytes = 512;

constexpr size_t kPasswordOffset = 0x42;

// The stored password before any mask: Jet 4 UCS-2 units, Jet 3 code-page bytes, zero-filled to
// the area's size. Errors never quote the password.
std::vector<uint8_t> passwordBytes(const WriteFormat& format, std::string_view password) {
    const size_t area = format.jet4 ? 2 * kMaxPasswordLength : kMaxPasswordLength;
    std::vector<uint8_t> out;
    try {
        if (format.jet4) {
            std::vector<uint16_t> units;
            utf8ToUtf16(password, units, "the database password");
            for (uint16_t u : units) {
                out.push_back(uint8_t(u));
                out.push_back(uint8_t(u >> 8));
            }
        } else {
            utf8ToCp1252(password, out, "the database password");
        }
    } catch (const JetError&) {
        throw JetError(format.jet4 ? "the database password is not valid text"
                                   : "the database password holds a character an Access 97 file "
                                     "cannot store (code page 1252)");
    }
    if (out.size() > area) {
        throw JetError("the database password is longer than the " +
                       std::to_string(kMaxPasswordLength) + " characters an Access file holds");
    }
    out.resize(area, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> buildHeaderPage(const WriteFormat& format, std::string_view password) {
    const std::vector<uint8_t> stored = passwordBytes(format, password);
    std::vector<uint8_t> page(format.pageSize, 0);
    uint8_t* p = page.data();
    p[1] = 1;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    p[0x14] = format.jet4 ? 1 : 0;
    for (size_t i = 0; i < kLeadingWords.size(); ++i) {
        put32(p + kMaskStart + 4 * i, kLeadingWords[i]);
    }
    put16(p + 0x3C, kCodePage1252);
    // 0x3E: database key 0, pages are not encrypted.
    if (format.jet4) {
        // The password area holds the password XOR the integer part of the creation date; an
        // empty password therefore leaves that integer repeated over the 40 bytes.
        uint8_t dateMask[4];
        put32(dateMask, uint32_t(std::floor(kJet4HeaderCreationDate)));
        for (size_t i = 0; i < stored.size(); ++i) {
            p[kPasswordOffset + i] = stored[i] ^ dateMask[i % 4];
        }
        put32(p + 0x6A, kJet4Unknown6A);
        put16(p + 0x6E, kGeneralSortOrder);
        // 0x71: sort order version 0, the "General" order of Access 2000-2007.
        putDouble(p + 0x72, kJet4HeaderCreationDate);
    } else {
        std::memcpy(p + kPasswordOffset, stored.data(), stored.size());
        p[0x38] = kJet3Unknown38;
        put16(p + 0x3A, kGeneralSortOrder);
        put16(p + 0x56, kJet3Unknown56);
    }
    applyHeaderMask(page, format.version);
    if (format.jet4) {
        put32(p + 0x98, kJet4Unknown98);
        std::memcpy(p + 0x9C, kJet4EngineText, 4);
    }
    uint8_t* tail = p + format.pageSize - kTailBytes;
    for (uint32_t i = 0; i < kTailBytes; i += 2) {
        tail[i] = i == 0 ? 1 : 0;
        tail[i + 1] = 1;
    }
    return page;
}

}  // namespace velunder::jet
