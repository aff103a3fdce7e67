#include "jet/page/HeaderWriter.h"

#include <array>
#include <cmath>
#include <cstring>

#include "jet/format/ByteWriter.h"
#include "jet/page/Header.h"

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

}  // namespace

std::vector<uint8_t> buildHeaderPage(const Format& format) {
    const auto& at = format.header;
    std::vector<uint8_t> page(format.pageSize, 0);
    uint8_t* p = page.data();
    p[1] = 1;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    p[at.versionAt] = format.versionCode;
    for (size_t i = 0; i < kLeadingWords.size(); ++i) {
        put32(p + kMaskStart + 4 * i, kLeadingWords[i]);
    }
    put16(p + at.codePageAt, kCodePage1252);
    // The database key stays 0: pages are not encrypted.
    if (format.has.maskedPassword) {
        // The password area holds the password XOR the integer part of the creation date; an
        // empty password therefore leaves that integer repeated over the whole area.
        uint32_t dateMask = uint32_t(std::floor(kNewFileCreationDate));
        for (uint32_t i = 0; i < at.passwordLength; i += 4) {
            put32(p + at.passwordAt + i, dateMask);
        }
    }
    put16(p + at.sortOrderAt, format.sortOrderId);  // followed by sort order version 0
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
    uint8_t* tail = p + format.pageSize - kTailBytes;
    for (uint32_t i = 0; i < kTailBytes; i += 2) {
        tail[i] = i == 0 ? 1 : 0;
        tail[i + 1] = 1;
    }
    return page;
}

}  // namespace velunder::jet
