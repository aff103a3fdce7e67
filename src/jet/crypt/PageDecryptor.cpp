/*
 * Reads the header page of a database and returns the object that decrypts its other pages, or
 * null when the key bytes say there is no encryption. The choice goes from the 4 key bytes to the
 * engine version and then to the version of the Office encryption information; a scheme it cannot
 * handle ends in a JetError. The context built on the way carries the file name, key bytes and
 * password to the chosen scheme, which keeps a copy. The context's methods live here too, because
 * the schemes share the page block and the error messages.
 */
#include "jet/crypt/PageDecryptor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jet/crypt/CryptContext.h"
#include "jet/crypt/Rc4.h"
#include "jet/format/Format.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {
namespace {

constexpr size_t kVersionOffset = 0x14;
constexpr size_t kEngineName = 0x04;
constexpr size_t kEncodingKey = 0x3E;
constexpr uint8_t kFirstOfficeVersion = 2;  // ACE 12, Access 2007
// The Office encryption information: a 2-byte length, then the structure itself.
constexpr size_t kOfficeInfo = 0x299;
// Office passwords count at most this many characters.
constexpr size_t kMaxPasswordUnits = 255;

// Jet 3 and Jet 4 "Encrypt database": RC4 over the whole page, keyed by the page block alone.
class JetRc4Decryptor final : public PageDecryptor {
  public:
    explicit JetRc4Decryptor(const crypt::CryptContext& ctx) : ctx_(ctx) {}
    void decrypt(uint32_t pageNumber, std::span<uint8_t> page) const override {
        if (pageNumber == 0) {
            return;
        }
        // A new Rc4 for each page starts the key stream again, so pages can be decrypted in any
        // order.
        Rc4(ctx_.pageBlock(pageNumber)).apply(page);
    }
    std::string scheme() const override { return "Jet RC4 encryption"; }

  private:
    crypt::CryptContext ctx_;
};

}  // namespace

namespace crypt {

std::array<uint8_t, 4> CryptContext::pageBlock(uint32_t pageNumber) const {
    std::array<uint8_t, 4> b = encodingKey;
    for (size_t i = 0; i < 4; ++i) {
        // The low byte of the number goes into the first byte: page 0x0102 with key bytes 10 20 30
        // 40 (hex) gives 12 21 30 40.
        b[i] ^= static_cast<uint8_t>(pageNumber >> (8 * i));
    }
    return b;
}

const Bytes& CryptContext::requirePassword() const {
    if (!password) {
        throw JetError(
            JetErrorKind::PasswordNeeded,
            fmt::format("'{}' is encrypted with a database password; give the password to open it",
                        fileName));
    }
    return *password;
}

void CryptContext::wrongPassword() const {
    throw JetError(
        JetErrorKind::PasswordWrong,
        fmt::format("'{}' is encrypted with a database password, and the password given is wrong",
                    fileName));
}

void CryptContext::damaged(const std::string& what) const {
    throw JetError(
        JetErrorKind::Damaged,
        fmt::format("'{}': the encryption header in page 0 is damaged: {}", fileName, what), 0);
}

void CryptContext::unsupported(const std::string& scheme) const {
    throw JetError(JetErrorKind::Unsupported,
                   fmt::format("'{}' is encrypted with {}, which this program cannot decrypt",
                               fileName, scheme));
}

}  // namespace crypt

std::unique_ptr<PageDecryptor> openPageDecryptor(std::span<const uint8_t> headerPage,
                                                 const std::optional<std::string>& password,
                                                 const std::string& fileName) {
    crypt::CryptContext ctx;
    // Set first, since the errors below name the file.
    ctx.fileName = fileName;
    // These 66 bytes also cover the version byte and the engine name, so both are read below
    // without another check.
    if (headerPage.size() < kEncodingKey + 4) {
        ctx.damaged("the header page is only " + std::to_string(headerPage.size()) + " bytes");
    }
    std::copy_n(headerPage.begin() + kEncodingKey, 4, ctx.encodingKey.begin());
    if (std::all_of(ctx.encodingKey.begin(), ctx.encodingKey.end(),
                    [](uint8_t b) { return b == 0; })) {
        return nullptr;
    }
    const uint8_t version = headerPage[kVersionOffset];
    if (version < kFirstOfficeVersion) {
        if (std::memcmp(headerPage.data() + kEngineName, "MSISAM Database", 15) == 0) {
            ctx.unsupported("the Microsoft Money (MSISAM) encryption");
        }
        // The password plays no part in this scheme, so it is not passed on even if one was given.
        return std::make_unique<JetRc4Decryptor>(ctx);
    }
    if (password) {
        std::vector<uint16_t> units;
        utf8ToUtf16(*password, units, "the database password");
        // The limit counts UTF-16 units, so a character stored as a surrogate pair takes two of
        // the 255. A password of 300 units is cut to 255, and a shorter one keeps its length.
        units.resize(std::min(units.size(), kMaxPasswordUnits));
        Bytes utf16le;
        for (uint16_t u : units) {
            utf16le.push_back(static_cast<uint8_t>(u & 0xFF));
            utf16le.push_back(static_cast<uint8_t>(u >> 8));
        }
        ctx.password = std::move(utf16le);
    }
    if (headerPage.size() < kOfficeInfo + 2) {
        ctx.damaged("the header page ends before the encryption information at 0x299");
    }
    const size_t length = le16(headerPage.data() + kOfficeInfo);
    // The structure starts at byte 667, so a 4096-byte page has room for at most 3429 bytes of it.
    if (kOfficeInfo + 2 + length > headerPage.size()) {
        ctx.damaged(fmt::format(
            "the encryption information claims {} bytes, more than the page holds", length));
    }
    const std::span<const uint8_t> info = headerPage.subspan(kOfficeInfo + 2, length);
    if (info.size() < 4) {
        ctx.damaged("the encryption information is too short for its version");
    }
    const unsigned major = le16(info.data());
    const unsigned minor = le16(info.data() + 2);
    // Versions 4.4 and 4.2 share a major number, so the minor one decides between the XML and the
    // binary form.
    if (major == 4 && minor == 4) {
        return crypt::openOfficeAgile(ctx, info);
    }
    if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        return crypt::openOfficeBinary(ctx, info);
    }
    if ((major == 3 || major == 4) && minor == 3) {
        ctx.unsupported("an extensible Office encryption provider");
    }
    if (major == 1 && minor == 1) {
        ctx.unsupported("the Office binary-document RC4 encryption (version 1.1)");
    }
    // This call does not return, which is why the function can end here without a value.
    ctx.unsupported(fmt::format("an Office encryption of unknown version {}.{}", major, minor));
}

}  // namespace velunder::jet
