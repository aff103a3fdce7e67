// The Office "agile" encryption (encryption information version 4.4): after a reserved word of
// 0x40 comes an XML descriptor. Its <keyData> says how pages are encrypted (cipher, chaining,
// hash, key bits, salt); its password <encryptedKey> says how the password turns into the keys
// that decrypt the verifier and the page key, and carries those three encrypted values.

#include <expat.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <map>
#include <memory>
#include <string>

#include "jet/crypt/Aes.h"
#include "jet/crypt/CryptContext.h"
#include "jet/crypt/Digest.h"
#include "jet/format/Format.h"

namespace velunder::jet::crypt {
namespace {

constexpr uint32_t kReserved = 0x40;
// Expat joins the namespace URI and the local name with this character, so the element names below
// match whatever prefix the descriptor uses.
constexpr char kNsSeparator = '|';
constexpr const char* kKeyDataElement =
    "http://schemas.microsoft.com/office/2006/encryption|keyData";
constexpr const char* kKeyEncryptorElement =
    "http://schemas.microsoft.com/office/2006/encryption|keyEncryptor";
constexpr const char* kPasswordKeyElement =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password|encryptedKey";
constexpr const char* kPasswordUri =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// The largest spin count the format allows.
constexpr uint32_t kMaxSpinCount = 10'000'000;

// Block keys of the three values under the password key encryptor.
constexpr uint8_t kVerifierInputBlock[] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kVerifierValueBlock[] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kKeyValueBlock[] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

using Attributes = std::map<std::string, std::string>;

// Collected by onStart while the parser runs. The two have flags tell an absent element from one
// without attributes, so openOfficeAgile can report the absent one.
struct Descriptor {
    Attributes keyData;
    Attributes passwordKey;
    bool haveKeyData = false;
    bool havePasswordKey = false;
    int keyEncryptors = 0;
    bool passwordEncryptor = false;
};

// Expat calls this at each start tag, with atts as name, value, name, value and a null at the end.
// Attributes without a prefix arrive under their bare names, so lookups use plain "uri" or
// "keyBits". Nesting is not tracked, and if an element occurs twice the later one replaces the
// earlier.
void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
    auto& d = *static_cast<Descriptor*>(user);
    Attributes a;
    for (size_t i = 0; atts[i] != nullptr; i += 2) {
        a[atts[i]] = atts[i + 1];
    }
    const std::string n = name;
    if (n == kKeyDataElement) {
        d.keyData = std::move(a);
        d.haveKeyData = true;
    } else if (n == kKeyEncryptorElement) {
        ++d.keyEncryptors;
        d.passwordEncryptor = d.passwordEncryptor || a["uri"] == kPasswordUri;
    } else if (n == kPasswordKeyElement) {
        d.passwordKey = std::move(a);
        d.havePasswordKey = true;
    }
}

Descriptor parseXml(const CryptContext& ctx, std::span<const uint8_t> xml) {
    Descriptor d;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS(nullptr, kNsSeparator), XML_ParserFree);
    if (!parser) {
        throw JetError("out of memory for the XML parser");
    }
    XML_SetUserData(parser.get(), &d);
    XML_SetStartElementHandler(parser.get(), onStart);
    // XML_TRUE marks this as the whole input, so a descriptor cut off in the middle is a parse
    // error.
    if (XML_Parse(parser.get(), reinterpret_cast<const char*>(xml.data()),
                  static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
        ctx.damaged(fmt::format("its XML descriptor does not parse ({}, line {})",
                                XML_ErrorString(XML_GetErrorCode(parser.get())),
                                XML_GetCurrentLineNumber(parser.get())));
    }
    return d;
}

const std::string& attribute(const CryptContext& ctx, const Attributes& a, const char* element,
                             const char* name) {
    const auto it = a.find(name);
    if (it == a.end()) {
        ctx.damaged(fmt::format("<{}> has no {}", element, name));
    }
    return it->second;
}

uint32_t number(const CryptContext& ctx, const Attributes& a, const char* element,
                const char* name) {
    const std::string& s = attribute(ctx, a, element, name);
    uint64_t v = 0;
    for (char c : s) {
        // The bound on v is tested before multiplying, so 64 bits cannot overflow however long the
        // text is. A value just too large still gets through: 4294967299 has v = 429496729 before
        // its last digit, passes here, and is caught by the range test after the loop.
        if (c < '0' || c > '9' || v > UINT32_MAX / 10) {
            ctx.damaged(fmt::format("<{}> {}=\"{}\" is not a number", element, name, s));
        }
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (s.empty() || v > UINT32_MAX) {
        ctx.damaged(fmt::format("<{}> {}=\"{}\" is not a number", element, name, s));
    }
    return static_cast<uint32_t>(v);
}

Bytes base64(const CryptContext& ctx, const Attributes& a, const char* element, const char* name) {
    std::string s;
    for (char c : attribute(ctx, a, element, name)) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            s.push_back(c);
        }
    }
    Bytes out(s.size() / 4 * 3 + 3);
    const int n =
        s.size() % 4 == 0
            ? EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                              static_cast<int>(s.size()))
            : -1;
    if (n < 0) {
        ctx.damaged(fmt::format("<{}> {} is not base64", element, name));
    }
    size_t len = static_cast<size_t>(n);
    // For 24 characters ending in two equal signs the decoder reports 18 bytes, and this loop
    // takes off 2 to leave the 16 real ones.
    for (size_t i = s.size(); i > 0 && s[i - 1] == '=' && len > 0; --i) {
        --len;  // the decoder counts the padding as zero bytes
    }
    out.resize(len);
    return out;
}

// One side of the descriptor: how keys are made and used.
struct CipherUse {
    std::string hash;
    size_t keyBytes = 0;
    size_t blockSize = 0;
    Bytes salt;
};

// Turns one element's attributes into checked settings. What passes is AES in CBC mode with a key
// of 16, 24 or 32 bytes, 16-byte blocks, a salt that is not empty and a hash Digest accepts; the
// later steps rely on this without testing again.
CipherUse cipherUse(const CryptContext& ctx, const Attributes& a, const char* element) {
    const std::string& cipher = attribute(ctx, a, element, "cipherAlgorithm");
    const std::string& chaining = attribute(ctx, a, element, "cipherChaining");
    if (cipher != "AES" || chaining != "ChainingModeCBC") {
        ctx.unsupported(fmt::format("Office agile encryption with {} in {}", cipher, chaining));
    }
    CipherUse u;
    u.hash = attribute(ctx, a, element, "hashAlgorithm");
    const uint32_t bits = number(ctx, a, element, "keyBits");
    u.blockSize = number(ctx, a, element, "blockSize");
    if ((bits != 128 && bits != 192 && bits != 256) || u.blockSize != 16) {
        ctx.damaged(fmt::format("<{}> names AES with {}-bit keys and {}-byte blocks", element, bits,
                                u.blockSize));
    }
    u.keyBytes = bits / 8;
    u.salt = base64(ctx, a, element, "saltValue");
    if (u.salt.empty()) {
        ctx.damaged(fmt::format("<{}> has an empty salt", element));
    }
    try {
        // Built only to see whether the name is accepted, so an unknown hash is reported with the
        // file's name before a password is asked for.
        Digest check(u.hash);
    } catch (const JetError&) {
        ctx.unsupported(fmt::format("Office agile encryption with the hash {}", u.hash));
    }
    return u;
}

// Takes the value by copy, so decrypting in place leaves the caller's bytes alone. An empty value
// has to be refused here, because aesDecrypt returns without complaint on empty data.
Bytes decryptValue(const CryptContext& ctx, std::span<const uint8_t> key,
                   std::span<const uint8_t> iv, Bytes value, const char* name) {
    if (value.empty() || value.size() % 16 != 0) {
        ctx.damaged(fmt::format("{} is {} bytes, not whole AES blocks", name, value.size()));
    }
    aesDecrypt(key, iv, value);
    return value;
}

// Decrypts pages with one fixed key and an IV per page, so pages can be read in any order. It
// keeps its own copy of the context, because the one in openPageDecryptor is a local that is gone
// by the time pages are read.
class AgileDecryptor final : public PageDecryptor {
  public:
    AgileDecryptor(const CryptContext& ctx, CipherUse data, Bytes key)
        : ctx_(ctx), data_(std::move(data)), key_(std::move(key)) {}
    void decrypt(uint32_t pageNumber, std::span<uint8_t> page) const override {
        // Page 0 holds the encryption information itself, which openPageDecryptor reads as it
        // stands, so it is left unchanged.
        if (pageNumber == 0) {
            return;
        }
        // Each page's IV is the hash of the key data's salt and the page block.
        const Bytes iv =
            fitLength(Digest(data_.hash).hash({data_.salt, ctx_.pageBlock(pageNumber)}),
                      data_.blockSize, 0x36);
        aesDecrypt(key_, iv, page);
    }
    std::string scheme() const override {
        return fmt::format("Office agile encryption (AES-{}, {})", key_.size() * 8, data_.hash);
    }

  private:
    CryptContext ctx_;
    CipherUse data_;
    Bytes key_;
};

}  // namespace

std::unique_ptr<PageDecryptor> openOfficeAgile(const CryptContext& ctx,
                                               std::span<const uint8_t> info) {
    if (info.size() < 8 || le32(info.data() + 4) != kReserved) {
        ctx.damaged("the agile encryption information lacks its reserved word 0x40");
    }
    const Descriptor d = parseXml(ctx, info.subspan(8));
    if (!d.haveKeyData) {
        ctx.damaged("its XML descriptor has no <keyData>");
    }
    if (!d.passwordEncryptor || !d.havePasswordKey) {
        ctx.unsupported("Office agile encryption without a password key (a certificate only)");
    }
    CipherUse data = cipherUse(ctx, d.keyData, "keyData");
    const CipherUse pwd = cipherUse(ctx, d.passwordKey, "encryptedKey");
    const uint32_t spinCount = number(ctx, d.passwordKey, "encryptedKey", "spinCount");
    // The count comes from the file and sets the number of hash rounds, so the cap bounds the time
    // spent on a password.
    if (spinCount > kMaxSpinCount) {
        ctx.damaged(fmt::format("a spin count of {}, more than the format allows", spinCount));
    }
    const Bytes input = base64(ctx, d.passwordKey, "encryptedKey", "encryptedVerifierHashInput");
    const Bytes value = base64(ctx, d.passwordKey, "encryptedKey", "encryptedVerifierHashValue");
    const Bytes keyValue = base64(ctx, d.passwordKey, "encryptedKey", "encryptedKeyValue");

    // Asked for only after the descriptor's settings have been checked, so a file found damaged or
    // unsupported up to here is reported as such even when no password was given.
    const Bytes& password = ctx.requirePassword();
    Digest digest(pwd.hash);
    const Bytes derived = digest.iterate(pwd.salt, password, spinCount);
    // The slow derivation runs once; each of the three keys then costs one more hash over its
    // block. The result is cut or filled to the key length: for a 256-bit key, a 64-byte SHA512
    // hash is cut to 32 bytes, while a 20-byte SHA1 hash gets 12 bytes of 0x36 added.
    const auto keyFor = [&](std::span<const uint8_t> block) {
        return fitLength(digest.hash({derived, block}), pwd.keyBytes, 0x36);
    };
    const Bytes iv = fitLength(pwd.salt, pwd.blockSize, 0x36);

    const Bytes verifier =
        decryptValue(ctx, keyFor(kVerifierInputBlock), iv, input, "encryptedVerifierHashInput");
    const Bytes verifierHash =
        decryptValue(ctx, keyFor(kVerifierValueBlock), iv, value, "encryptedVerifierHashValue");
    // Decrypted values are whole blocks and may carry filler at the end. So at most as many
    // verifier bytes as the salt has are hashed, and only the hash's own length is compared: a
    // 20-byte SHA1 hash needs 32 decrypted bytes.
    const size_t inputLength = std::min(verifier.size(), pwd.salt.size());
    const Bytes expect = digest.hash({std::span(verifier.data(), inputLength)});
    if (verifierHash.size() < expect.size() ||
        !std::equal(expect.begin(), expect.end(), verifierHash.begin())) {
        ctx.wrongPassword();
    }
    Bytes key = decryptValue(ctx, keyFor(kKeyValueBlock), iv, keyValue, "encryptedKeyValue");
    if (key.size() < data.keyBytes) {
        ctx.damaged(
            fmt::format("the page key is {} bytes, fewer than {}", key.size(), data.keyBytes));
    }
    // A 24-byte key comes out of 32 decrypted bytes, so the surplus is cut. aesRun picks the AES
    // variant from the key's size, and 32 bytes would select AES-256.
    key.resize(data.keyBytes);
    return std::make_unique<AgileDecryptor>(ctx, std::move(data), std::move(key));
}

}  // namespace velunder::jet::crypt
