#include "jet/page/Header.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "jet/crypt/Rc4.h"
#include "jet/format/JetError.h"
#include "jet/page/PageFile.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

namespace {

constexpr uint8_t kMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
// Every version keeps its version byte here; the rest of the header is read from the version's
// description.
constexpr size_t kVersionOffset = 0x14;
constexpr size_t kMinimumHeader = 0x100;

constexpr const char* kJetSignature = "Standard Jet DB";
constexpr const char* kAceSignature = "Standard ACE DB";
constexpr size_t kSignatureLength = 15;

std::string supportedVersions() {
    return "Jet 3 (Access 97), Jet 4 (Access 2000-2003) and ACE 12 to 17 (Access 2007 and later) "
           "files are read";
}

}  // namespace

void applyHeaderMask(std::span<uint8_t> page0, JetVersion version) {
    size_t len = Format::of(version).header.maskedLength;
    if (page0.size() < kHeaderMaskOffset + len) {
        throw JetError(JetErrorKind::NotAccessFile, "header page too short to unmask");
    }
    Rc4 rc4(kMaskKey);
    rc4.apply(page0.subspan(kHeaderMaskOffset, len));
}

Header parseHeader(std::span<const uint8_t> firstBytes) {
    if (firstBytes.size() < kMinimumHeader) {
        throw JetError(JetErrorKind::NotAccessFile, "not an Access database: the file is only " +
                                                        std::to_string(firstBytes.size()) +
                                                        " bytes long");
    }
    const uint8_t* p = firstBytes.data();
    const std::string_view sig(reinterpret_cast<const char*>(p + 4), kSignatureLength);
    if (sig == "MSISAM Database") {
        throw JetError(JetErrorKind::Unsupported,
                       "format not supported: MSISAM (Microsoft Money/Works) database");
    }
    if (p[0] != 0x00 || p[1] != 0x01 || (sig != kJetSignature && sig != kAceSignature)) {
        throw JetError(
            JetErrorKind::NotAccessFile,
            "not an Access database: neither the 'Standard Jet DB' nor the 'Standard ACE DB' "
            "signature is there");
    }
    const uint8_t v = p[kVersionOffset];
    const Format* format = Format::byVersionCode(v);
    if (!format || sig != format->header.signature) {
        throw JetError(JetErrorKind::Unsupported, "format not supported: '" + std::string(sig) +
                                                      "' version " + std::to_string(v) + "; " +
                                                      supportedVersions());
    }
    const Format& f = *format;
    const auto& at = f.header;
    Header h;
    h.version = f.version;
    std::vector<uint8_t> clear(firstBytes.begin(), firstBytes.begin() + kMinimumHeader);
    applyHeaderMask(clear, h.version);
    const uint8_t* c = clear.data();
    h.codePage = le16(c + at.codePageAt);
    h.encryptionKey = le32(c + at.encryptionKeyAt);
    h.sortOrder = le16(c + at.sortOrderAt);
    if (at.sortVersionAt != 0) {
        h.sortVersion = c[at.sortVersionAt];
    }
    if (at.creationDateAt != 0) {
        uint64_t bits = le64(c + at.creationDateAt);
        std::memcpy(&h.creationDate, &bits, sizeof bits);
    }
    if (f.has.officeEncryption) {
        // Access 2007 and later keep a database password only in the encryption header; the
        // Jet 4 password area is left empty.
        return h;
    }
    std::vector<uint8_t> pwd(c + at.passwordAt, c + at.passwordAt + at.passwordLength);
    if (f.has.maskedPassword) {
        // The password area is further XOR-ed with the integer part of the creation date.
        uint8_t mask[4] = {0, 0, 0, 0};
        if (std::isfinite(h.creationDate) && std::fabs(h.creationDate) < 2147483647.0) {
            auto m = static_cast<uint32_t>(static_cast<int32_t>(h.creationDate));
            for (int i = 0; i < 4; ++i) {
                mask[i] = static_cast<uint8_t>(m >> (8 * i));
            }
        }
        for (size_t i = 0; i < pwd.size(); ++i) {
            pwd[i] ^= mask[i % 4];
        }
    }
    if (f.has.unicodeText) {
        size_t units = 0;
        while (units * 2 + 1 < pwd.size() && (pwd[units * 2] | pwd[units * 2 + 1]) != 0) {
            ++units;
        }
        if (units > 0) {
            h.hasPassword = true;
            appendUcs2(std::span<const uint8_t>(pwd.data(), units * 2), h.password);
        }
    } else {
        size_t n = 0;
        while (n < pwd.size() && pwd[n] != 0) {
            ++n;
        }
        if (n > 0) {
            h.hasPassword = true;
            std::span<const uint8_t> raw(pwd.data(), n);
            if (CodePage::isKnown(h.codePage)) {
                h.password = CodePage::forId(h.codePage).toUtf8(raw);
            } else {
                h.password.assign(raw.begin(), raw.end());
            }
        }
    }
    return h;
}

HeaderPage readHeaderPage(const PageFile& file) {
    constexpr uint64_t kLargestHeaderPage = 4096;  // Jet 4 and ACE; Jet 3's is half of it
    HeaderPage first;
    first.bytes.resize(std::min(file.sizeBytes(), kLargestHeaderPage));
    file.readAt(0, first.bytes.data(), first.bytes.size());
    first.header = parseHeader(first.bytes);
    if (first.header.encryptionKey != 0) {
        applyHeaderMask(first.bytes, first.header.version);
    }
    return first;
}

}  // namespace velunder::jet
