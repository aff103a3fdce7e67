// The Office encryption schemes whose header is a binary structure (encryption information
// version 2.2, 3.2 or 4.2): "standard" AES with a SHA-1 key derivation, and RC4 CryptoAPI.
//
// Layout after the version: flags (4 bytes), the header's length (4), the header (flags, extra
// size, cipher id, hash id, key bits, provider type, two reserved words, the provider's name in
// UTF-16), then the verifier (salt length = 16, salt, encrypted verifier of 16 bytes, verifier
// hash length, encrypted verifier hash: 20 bytes under RC4, 32 under AES).

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "common/AsciiCase.h"
#include "jet/crypt/Aes.h"
#include "jet/crypt/CryptContext.h"
#include "jet/crypt/Digest.h"
#include "jet/crypt/Rc4.h"
#include "jet/format/Format.h"

namespace velunder::jet::crypt {
namespace {

constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;

constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgAes128 = 0x660E;
constexpr uint32_t kAlgAes192 = 0x660F;
constexpr uint32_t kAlgAes256 = 0x6610;
constexpr uint32_t kHashSha1 = 0x8004;

constexpr size_t kHeaderFixed = 32;  // the header up to the provider's name
constexpr size_t kSaltSize = 16;
constexpr size_t kVerifierSize = 16;
constexpr size_t kSha1Size = 20;
// The rounds of the standard derivation; files written with compatibility turned off use none.
constexpr uint32_t kStandardRounds = 50000;

enum class Cipher { Rc4, Aes };

struct BinaryInfo {
    Cipher cipher = Cipher::Rc4;
    uint32_t flags = 0;
    size_t keyBytes = 0;
    Bytes salt;
    Bytes verifier;  // encrypted
    size_t verifierHashSize = 0;
    Bytes verifierHash;  // encrypted
};

// The provider's name, for the default RC4 key length: ASCII is enough to find " base ".
std::string providerName(std::span<const uint8_t> utf16) {
    std::string s;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        const unsigned u = le16(utf16.data() + i);
        if (u == 0) {
            break;
        }
        s.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    }
    return s;
}

BinaryInfo parse(const CryptContext& ctx, std::span<const uint8_t> info) {
    const auto need = [&](size_t end, const char* what) {
        if (end > info.size()) {
            ctx.damaged(fmt::format("the encryption information ends inside the {}", what));
        }
    };
    need(12, "header length");
    const size_t headerLength = le32(info.data() + 8);
    if (headerLength < kHeaderFixed) {
        ctx.damaged(fmt::format("the encryption header is {} bytes long", headerLength));
    }
    need(12 + headerLength, "encryption header");
    const uint8_t* h = info.data() + 12;
    BinaryInfo b;
    b.flags = le32(h);
    const uint32_t alg = le32(h + 8);
    const uint32_t hashAlg = le32(h + 12);
    uint32_t keyBits = le32(h + 16);
    const std::string provider =
        providerName(std::span(h + kHeaderFixed, headerLength - kHeaderFixed));

    if (b.flags & kFlagExternal) {
        ctx.unsupported("an external Office encryption provider");
    }
    uint32_t aesBits = 0;
    switch (alg) {
        case 0:
            if (!(b.flags & kFlagCryptoApi)) {
                ctx.damaged("no cipher is named");
            }
            aesBits = (b.flags & kFlagAes) ? 128 : 0;
            break;
        case kAlgRc4:
            break;
        case kAlgAes128:
            aesBits = 128;
            break;
        case kAlgAes192:
            aesBits = 192;
            break;
        case kAlgAes256:
            aesBits = 256;
            break;
        default:
            ctx.unsupported(fmt::format("an Office encryption with cipher id 0x{:04X}", alg));
    }
    if (hashAlg != 0 && hashAlg != kHashSha1) {
        ctx.unsupported(fmt::format("an Office encryption with hash id 0x{:04X}", hashAlg));
    }
    b.cipher = aesBits ? Cipher::Aes : Cipher::Rc4;
    if (keyBits == 0) {
        // The provider's default: the "Base" provider has 40-bit RC4 keys, the others 128.
        keyBits = aesBits ? aesBits
                          : (provider.empty() ||
                                     asciiLowerCase(provider).find(" base ") != std::string::npos
                                 ? 40
                                 : 128);
    }
    if (keyBits % 8 != 0 || (aesBits && keyBits != aesBits) ||
        (!aesBits && (keyBits < 40 || keyBits > 512))) {
        ctx.damaged(fmt::format("a key of {} bits", keyBits));
    }
    b.keyBytes = keyBits / 8;

    size_t pos = 12 + headerLength;
    need(pos + 4 + kSaltSize + kVerifierSize + 4, "verifier");
    if (le32(info.data() + pos) != kSaltSize) {
        ctx.damaged(fmt::format("a salt of {} bytes", le32(info.data() + pos)));
    }
    pos += 4;
    b.salt.assign(info.begin() + pos, info.begin() + pos + kSaltSize);
    pos += kSaltSize;
    b.verifier.assign(info.begin() + pos, info.begin() + pos + kVerifierSize);
    pos += kVerifierSize;
    b.verifierHashSize = le32(info.data() + pos);
    pos += 4;
    const size_t stored = b.cipher == Cipher::Aes ? 32 : kSha1Size;
    need(pos + stored, "verifier hash");
    if (b.verifierHashSize == 0 || b.verifierHashSize > kSha1Size) {
        ctx.damaged(fmt::format("a verifier hash of {} bytes", b.verifierHashSize));
    }
    b.verifierHash.assign(info.begin() + pos, info.begin() + pos + stored);
    return b;
}

// The per-page or verifier key of the standard scheme: SHA-1 of the derived hash and the block,
// widened the CryptoAPI way (two SHA-1s over it XOR-ed into 0x36 and 0x5C pads).
Bytes standardKey(std::span<const uint8_t> derived, std::span<const uint8_t> block,
                  size_t keyBytes) {
    Digest sha1("SHA1");
    const Bytes h = sha1.hash({derived, block});
    Bytes inner(64, 0x36);
    Bytes outer(64, 0x5C);
    for (size_t i = 0; i < h.size(); ++i) {
        inner[i] ^= h[i];
        outer[i] ^= h[i];
    }
    Bytes key = sha1.hash({inner});
    const Bytes x2 = sha1.hash({outer});
    key.insert(key.end(), x2.begin(), x2.end());
    return fitLength(std::move(key), keyBytes, 0);
}

Bytes rc4Key(std::span<const uint8_t> base, std::span<const uint8_t> block, size_t keyBytes) {
    Bytes key = fitLength(Digest("SHA1").hash({base, block}), keyBytes, 0);
    // A 40-bit key is used as 128 bits whose last 88 are zero.
    if (keyBytes == 5) {
        key.resize(16, 0);
    }
    return key;
}

bool hashMatches(std::span<const uint8_t> verifier, std::span<const uint8_t> hash, size_t size) {
    const Bytes expect = Digest("SHA1").hash({verifier});
    return std::equal(expect.begin(), expect.begin() + static_cast<std::ptrdiff_t>(size),
                      hash.begin());
}

class StandardAesDecryptor final : public PageDecryptor {
  public:
    StandardAesDecryptor(const CryptContext& ctx, Bytes derived, size_t keyBytes, bool compatible)
        : ctx_(ctx), derived_(std::move(derived)), keyBytes_(keyBytes), compatible_(compatible) {}
    void decrypt(uint32_t pageNumber, std::span<uint8_t> page) const override {
        if (pageNumber == 0) {
            return;
        }
        aesDecrypt(standardKey(derived_, ctx_.pageBlock(pageNumber), keyBytes_), {}, page);
    }
    std::string scheme() const override {
        return fmt::format("Office standard encryption (AES-{}, SHA1{})", keyBytes_ * 8,
                           compatible_ ? "" : ", compatibility off");
    }

  private:
    CryptContext ctx_;
    Bytes derived_;
    size_t keyBytes_;
    bool compatible_;
};

class Rc4CryptoApiDecryptor final : public PageDecryptor {
  public:
    Rc4CryptoApiDecryptor(const CryptContext& ctx, Bytes base, size_t keyBytes)
        : ctx_(ctx), base_(std::move(base)), keyBytes_(keyBytes) {}
    void decrypt(uint32_t pageNumber, std::span<uint8_t> page) const override {
        if (pageNumber == 0) {
            return;
        }
        Rc4(rc4Key(base_, ctx_.pageBlock(pageNumber), keyBytes_)).apply(page);
    }
    std::string scheme() const override {
        return fmt::format("Office RC4 CryptoAPI encryption ({}-bit key)", keyBytes_ * 8);
    }

  private:
    CryptContext ctx_;
    Bytes base_;
    size_t keyBytes_;
};

}  // namespace

std::unique_ptr<PageDecryptor> openOfficeBinary(const CryptContext& ctx,
                                                std::span<const uint8_t> info) {
    const BinaryInfo b = parse(ctx, info);
    const Bytes& password = ctx.requirePassword();
    // The verifier is encrypted with the key of block 0 (not of page 0, which would mix in the
    // header's key).
    const std::array<uint8_t, 4> zero{};
    if (b.cipher == Cipher::Aes) {
        // Access writes AES without the AES flag when its encryption is set to "not compatible";
        // that variant skips the rounds.
        const bool compatible = (b.flags & kFlagAes) != 0;
        Bytes derived = Digest("SHA1").iterate(b.salt, password, compatible ? kStandardRounds : 0);
        Bytes verifier = b.verifier;
        Bytes hash = b.verifierHash;
        const Bytes key = standardKey(derived, zero, b.keyBytes);
        aesDecrypt(key, {}, verifier);
        aesDecrypt(key, {}, hash);
        if (!hashMatches(verifier, hash, b.verifierHashSize)) {
            ctx.wrongPassword();
        }
        return std::make_unique<StandardAesDecryptor>(ctx, std::move(derived), b.keyBytes,
                                                      compatible);
    }
    Bytes base = Digest("SHA1").iterate(b.salt, password, 0);
    Bytes verifier = b.verifier;
    Bytes hash = b.verifierHash;
    Rc4 stream(rc4Key(base, zero, b.keyBytes));
    stream.apply(verifier);
    stream.apply(hash);
    if (!hashMatches(verifier, hash, b.verifierHashSize)) {
        ctx.wrongPassword();
    }
    return std::make_unique<Rc4CryptoApiDecryptor>(ctx, std::move(base), b.keyBytes);
}

}  // namespace velunder::jet::crypt
