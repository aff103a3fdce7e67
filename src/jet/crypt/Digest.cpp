#include "jet/crypt/Digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string>

#include "jet/format/JetError.h"

namespace velunder::jet::crypt {
namespace {

// Fetched once per digest object: OpenSSL 3 looks the implementation up again on every
// initialisation of a digest named the old way (EVP_sha1()), which the key derivations' hundred
// thousand rounds would pay each time.
EVP_MD* fetchDigest(std::string_view name) {
    std::string n;
    for (char c : name) {
        if (c != '-') {
            n.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    }
    const char* known = nullptr;
    for (const char* k : {"SHA1", "SHA256", "SHA384", "SHA512", "MD5"}) {
        if (n == k) {
            known = k;
        }
    }
    EVP_MD* md = known ? EVP_MD_fetch(nullptr, known, nullptr) : nullptr;
    if (md == nullptr) {
        throw JetError("the hash algorithm \"" + std::string(name) + "\" is not supported");
    }
    return md;
}

}  // namespace

Digest::Digest(std::string_view name)
    : md_(fetchDigest(name), EVP_MD_free), ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!ctx_) {
        throw JetError("out of memory for a hash context");
    }
}

Digest::~Digest() = default;

size_t Digest::size() const {
    return static_cast<size_t>(EVP_MD_get_size(md_.get()));
}

Bytes Digest::hash(std::initializer_list<std::span<const uint8_t>> parts) {
    Bytes out(size());
    unsigned len = 0;
    bool ok = EVP_DigestInit_ex(ctx_.get(), md_.get(), nullptr) == 1;
    for (const auto& p : parts) {
        ok = ok && EVP_DigestUpdate(ctx_.get(), p.data(), p.size()) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) == 1;
    if (!ok || len != out.size()) {
        throw JetError("the hash function failed");
    }
    return out;
}

Bytes Digest::iterate(std::span<const uint8_t> salt, std::span<const uint8_t> password,
                      uint32_t rounds) {
    Bytes h = hash({salt, password});
    // The rounds work in one buffer (counter, then the previous hash): a hundred thousand of
    // them are common, so no allocation per round.
    std::array<uint8_t, 4 + EVP_MAX_MD_SIZE> buf{};
    const size_t n = h.size();
    std::copy(h.begin(), h.end(), buf.begin() + 4);
    for (uint32_t i = 0; i < rounds; ++i) {
        const auto counter = le32Bytes(i);
        std::copy(counter.begin(), counter.end(), buf.begin());
        unsigned len = 0;
        if (EVP_DigestInit_ex(ctx_.get(), md_.get(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx_.get(), buf.data(), 4 + n) != 1 ||
            EVP_DigestFinal_ex(ctx_.get(), buf.data() + 4, &len) != 1 || len != n) {
            throw JetError("the hash function failed");
        }
    }
    std::copy(buf.begin() + 4, buf.begin() + 4 + static_cast<std::ptrdiff_t>(n), h.begin());
    return h;
}

Bytes fitLength(Bytes bytes, size_t length, uint8_t pad) {
    bytes.resize(length, pad);
    return bytes;
}

std::array<uint8_t, 4> le32Bytes(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

}  // namespace velunder::jet::crypt
