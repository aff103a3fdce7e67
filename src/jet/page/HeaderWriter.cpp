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

// The last 512 bytes hold 256 pairs (counter, 1); a fresh file has counter 1 in the first pair
// and 0 in all others. Their purpose is unknown.
constexpr uint32_t kTailBytes = 512;

void putConstant(uint8_t* p, const ConstantField& c) {
    for (uint8_t i = 0; i < c.width; ++i) {
        p[c.at + i] = uint8_t(c.value >> (8 * i));
    }
}

// The stored password before any mask: Jet 4 UCS-2 units, Jet 3 code-page bytes, zero-filled to
// the area's size. Errors never quote the password.
std::vector<uint8_t> passwordBytes(const Format& format, std::string_view password) {
    const size_t area = format.header.passwordLength;
    const bool jet4 = format.has.unicodeText;
    std::vector<uint8_t> out;
    try {
        if (jet4) {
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
        throw JetError(jet4 ? "the database password is not valid text"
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

std::vector<uint8_t> buildHeaderPage(const Format& format, std::string_view password,
                                     const PageEncryptor* encryptor) {
    const auto& at = format.header;
    const std::vector<uint8_t> stored = passwordBytes(format, password);
    std::vector<uint8_t> page(format.pageSize, 0);
    uint8_t* p = page.data();
    p[1] = 1;
    std::memcpy(p + 4, format.header.signature, std::strlen(format.header.signature));
    p[at.versionAt] = format.versionCode;
    for (size_t i = 0; i < kLeadingWords.size(); ++i) {
        put32(p + kMaskStart + 4 * i, kLeadingWords[i]);
    }
    put16(p + at.codePageAt, kCodePage1252);
    // The page key stays 0 (pages in clear) unless the pages are encrypted.
    if (encryptor) {
        std::memcpy(p + at.encryptionKeyAt, encryptor->encodingKey().data(), 4);
    }
    if (format.has.maskedPassword) {
        // The password area holds the password XOR the integer part of the creation date; an
        // empty password therefore leaves that integer repeated over the whole area.
        uint8_t dateMask[4];
        put32(dateMask, uint32_t(std::floor(kNewFileCreationDate)));
        for (size_t i = 0; i < stored.size(); ++i) {
            p[at.passwordAt + i] = stored[i] ^ dateMask[i % 4];
        }
    } else {
        std::memcpy(p + at.passwordAt, stored.data(), stored.size());
    }
    put16(p + at.sortOrderAt, format.sortOrderId);
    if (at.sortVersionAt != 0) {
        p[at.sortVersionAt] = format.newFileSortVersion();
    }
    if (at.creationDateAt != 0) {
        putDouble(p + at.creationDateAt, kNewFileCreationDate);
    }
    for (const ConstantField& c : at.maskedConstants) {
        putConstant(p, c);
    }
    applyHeaderMask(page, format.version);
    for (const ConstantField& c : at.clearConstants) {
        putConstant(p, c);
    }
    if (encryptor) {
        const Bytes& info = encryptor->encryptionInfo();
        if (at.encryptionInfoAt == 0 || at.encryptionInfoAt + info.size() > format.pageSize) {
            throw JetError(std::string(format.productName) + " files have no Office encryption");
        }
        std::memcpy(p + at.encryptionInfoAt, info.data(), info.size());
    }
    uint8_t* tail = p + format.pageSize - kTailBytes;
    for (uint32_t i = 0; i < kTailBytes; i += 2) {
        tail[i] = i == 0 ? 1 : 0;
        tail[i + 1] = 1;
    }
    return page;
}

}  // namespace velunder::jet
