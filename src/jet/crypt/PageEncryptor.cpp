/*
 * Does the costly password work once, in the constructor, so that encrypting a page later needs
 * only members already set. The page key is random, not derived from the password; the password's
 * salted and iterated hash yields three keys that encrypt a random verifier, the verifier's hash
 * and the page key. Those results, in base64, go into the XML descriptor kept in `info_`.
 * `encrypt` then makes an IV for each page from the key data's salt, the page number and the
 * header key.
 */
#include "jet/crypt/PageEncryptor.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <vector>

#include "jet/crypt/Aes.h"
#include "jet/crypt/Digest.h"
#include "jet/format/JetError.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {
namespace {

constexpr const char* kHash = "SHA512";
constexpr size_t kKeyBytes = 32;  // AES-256
constexpr size_t kBlockSize = 16;
constexpr size_t kSaltSize = 16;
constexpr uint32_t kSpinCount = 100'000;
// Counted in UTF-16 units, so a character outside the basic plane uses two of the 255.
constexpr size_t kMaxPasswordUnits = 255;
// The page that holds the encryption information ends 512 bytes early (the header's tail).
constexpr size_t kInfoRoom = 4096 - 512 - 0x299 - 2;

// Block keys of the three values under the password (the same the reader checks).
constexpr uint8_t kVerifierInputBlock[] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kVerifierValueBlock[] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kKeyValueBlock[] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

Bytes randomBytes(size_t n) {
    Bytes b(n);
    // A failure has to throw: the buffer starts as zeros and would otherwise pass as a key or
    // salt.
    if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) {
        throw JetError("no random bytes for the encryption keys of the new file");
    }
    return b;
}

std::string base64(std::span<const uint8_t> b) {
    // EVP_EncodeBlock also writes a closing NUL that its result does not count, hence the extra
    // byte and the resize below. A 16-byte salt takes 4 * 6 + 1 = 25 bytes of room and ends as 24
    // characters.
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(),
                                  static_cast<int>(b.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes utf16le(const std::string& password) {
    std::vector<uint16_t> units;
    try {
        utf8ToUtf16(password, units, "the database password");
    } catch (const JetError&) {
        throw JetError("the database password is not valid text");
    }
    if (units.empty() || units.size() > kMaxPasswordUnits) {
        throw JetError(fmt::format(
            "the database password of an Access 2007 or later file has 1 to {} characters",
            kMaxPasswordUnits));
    }
    Bytes out;
    for (uint16_t u : units) {
        // Low byte first whatever the machine's own order: unit 0x20AC becomes AC 20.
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

// Takes `value` by copy because the cipher works in place; `key_` and the verifier stay plain in
// the constructor.
Bytes encrypted(std::span<const uint8_t> key, std::span<const uint8_t> iv, Bytes value) {
    crypt::aesEncrypt(key, iv, value);
    return value;
}

// The attributes a key data or password key element shares.
std::string cipherAttributes(std::span<const uint8_t> salt) {
    return fmt::format(
        "saltSize=\"{}\" blockSize=\"{}\" keyBits=\"{}\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
        "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"{}\" saltValue=\"{}\"",
        salt.size(), kBlockSize, kKeyBytes * 8, kHash, base64(salt));
}

}  // namespace

PageEncryptor::PageEncryptor(const std::string& password) {
    const Bytes pwd = utf16le(password);
    // Drawn again while all four bytes are zero, since a zero key at 0x3E would mark the file as
    // not encrypted.
    do {
        const Bytes k = randomBytes(4);
        std::copy(k.begin(), k.end(), encodingKey_.begin());
    } while (encodingKey_ == std::array<uint8_t, 4>{});
    key_ = randomBytes(kKeyBytes);
    keySalt_ = randomBytes(kSaltSize);

    // The password's keys: the salted hash iterated, then one key per value.
    const Bytes salt = randomBytes(kSaltSize);
    crypt::Digest digest(kHash);
    // The only slow step; each `keyFor` call below adds just one more hash over this result and
    // its block key.
    const Bytes derived = digest.iterate(salt, pwd, kSpinCount);
    const auto keyFor = [&](std::span<const uint8_t> block) {
        return crypt::fitLength(digest.hash({derived, block}), kKeyBytes, 0x36);
    };
    // A reader decrypts both values, hashes the first and compares it with the second, which tells
    // a wrong password before any page is read.
    const Bytes verifier = randomBytes(kSaltSize);
    const Bytes verifierHash = digest.hash({verifier});  // 64 bytes: whole AES blocks
    const std::string xml = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<keyData {}/><keyEncryptors>"
        "<keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"{}\" {} encryptedVerifierHashInput=\"{}\" "
        "encryptedVerifierHashValue=\"{}\" encryptedKeyValue=\"{}\"/>"
        "</keyEncryptor></keyEncryptors></encryption>",
        cipherAttributes(keySalt_), kSpinCount, cipherAttributes(salt),
        base64(encrypted(keyFor(kVerifierInputBlock), salt, verifier)),
        base64(encrypted(keyFor(kVerifierValueBlock), salt, verifierHash)),
        base64(encrypted(keyFor(kKeyValueBlock), salt, key_)));

    // Version 4.4, the reserved word 0x40, the descriptor; the whole after its length.
    Bytes info{4, 0, 4, 0, 0x40, 0, 0, 0};
    info.insert(info.end(), xml.begin(), xml.end());
    if (info.size() > kInfoRoom) {
        throw JetError("internal: the encryption descriptor does not fit the header page");
    }
    // The length is little-endian and leaves out its own two bytes: 1200 (0x4B0) is stored as B0
    // 04. The check above caps it at 2917, so it fits 16 bits.
    info_ = {static_cast<uint8_t>(info.size() & 0xFF), static_cast<uint8_t>(info.size() >> 8)};
    info_.insert(info_.end(), info.begin(), info.end());
}

void PageEncryptor::encrypt(uint32_t pageNumber, std::span<uint8_t> page) const {
    // With header key 11 22 33 44, page 1 (01 00 00 00) gives the block 10 22 33 44. Nothing is
    // stored per page: a reader rebuilds the same IV from the page number.
    const std::array<uint8_t, 4> number = crypt::le32Bytes(pageNumber);
    std::array<uint8_t, 4> block{};
    for (size_t i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(number[i] ^ encodingKey_[i]);
    }
    crypt::Digest digest(kHash);
    const Bytes iv = crypt::fitLength(digest.hash({keySalt_, block}), kBlockSize, 0x36);
    crypt::aesEncrypt(key_, iv, page);
}

}  // namespace velunder::jet
