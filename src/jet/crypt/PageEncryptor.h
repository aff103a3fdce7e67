#pragma once

// The pages of a new Access 2007 or later file protected by a database password: the Office
// "agile" encryption (AES-256 in CBC mode, SHA-512 with 100,000 rounds of key derivation), as
// Access 2010 and later write it, with a fresh random salt, page key and header key per file.
//
//   PageEncryptor enc(password);                 // throws JetError for a password it refuses
//   header: enc->encodingKey() at 0x3E (under the mask), enc->encryptionInfo() at 0x299
//   enc->encrypt(pageNumber, bytes);             // every page but 0, after it is made

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "jet/format/Value.h"

namespace velunder::jet {

class PageEncryptor {
  public:
    // Makes the keys for `password` (UTF-8, 1 to 255 characters).
    explicit PageEncryptor(const std::string& password);

    // The 4 bytes of the header at 0x3E: never all zero, which would mean "not encrypted".
    const std::array<uint8_t, 4>& encodingKey() const { return encodingKey_; }
    // What the header page holds at 0x299: a 2-byte length, then the encryption information
    // (version 4.4, the reserved word 0x40 and the XML descriptor).
    const Bytes& encryptionInfo() const { return info_; }

    // Encrypts the plain bytes of page `pageNumber` (1 or more; a whole page) in place.
    void encrypt(uint32_t pageNumber, std::span<uint8_t> page) const;

  private:
    std::array<uint8_t, 4> encodingKey_{};
    Bytes key_;      // the page key (32 bytes)
    Bytes keySalt_;  // the key data's salt, which each page's IV is made from
    Bytes info_;
};

}  // namespace velunder::jet
