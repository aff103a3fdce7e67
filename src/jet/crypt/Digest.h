#pragma once

// Hashes over byte strings, through OpenSSL's libcrypto.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "jet/format/Value.h"

struct evp_md_st;
struct evp_md_ctx_st;

namespace velunder::jet::crypt {

class Digest {
  public:
    // `name` as the encryption descriptors write it: "SHA1", "SHA256", "SHA384", "SHA512", "MD5"
    // (also with a hyphen, "SHA-512"). Throws JetError for a hash this build does not know.
    explicit Digest(std::string_view name);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    size_t size() const;

    // The hash of the parts, one after the other.
    Bytes hash(std::initializer_list<std::span<const uint8_t>> parts);

    // The key derivation the Office schemes share: H0 = hash(salt, password), then `rounds` times
    // Hn = hash(n as 4 little-endian bytes, Hn-1). Returns the last.
    Bytes iterate(std::span<const uint8_t> salt, std::span<const uint8_t> password,
                  uint32_t rounds);

  private:
    std::unique_ptr<evp_md_st, void (*)(evp_md_st*)> md_;
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx_;
};

// `bytes` cut or extended to `length`; the extension repeats `pad`.
Bytes fitLength(Bytes bytes, size_t length, uint8_t pad);

// Little-endian bytes of a 32-bit number.
std::array<uint8_t, 4> le32Bytes(uint32_t v);

}  // namespace velunder::jet::crypt
