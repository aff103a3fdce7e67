#pragma once

// The pages of an encrypted Access file, as plain bytes.
//
//   auto pages = openPageDecryptor(headerPage, password, "sales.accdb");  // null: not encrypted
//   pages->decrypt(pageNumber, bytes);                                     // every page but 0
//
// Which scheme a file uses is written in its header page: a non-zero 4-byte key at 0x3E (in the
// masked region) marks the pages as encrypted; Jet 3 and Jet 4 files then use RC4 with that key,
// Access 2007 and later files the Office encryption described at 0x299 (`OfficeBinary`,
// `OfficeAgile`). Page 0 itself is never encrypted.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velunder::jet {

class PageDecryptor {
  public:
    virtual ~PageDecryptor() = default;

    // Turns the stored bytes of page `pageNumber` (1 or more; a whole page) into its plain bytes,
    // in place. Safe to call from several threads at once.
    virtual void decrypt(uint32_t pageNumber, std::span<uint8_t> page) const = 0;

    // The scheme, for messages: e.g. "Office agile encryption (AES-256, SHA512)".
    virtual std::string scheme() const = 0;
};

// Reads the encryption of the file whose header page is `headerPage` (its masked region already
// unmasked, at least 0x300 bytes for Access 2007 files). Returns null when its pages are not
// encrypted. For the Office schemes checks `password` (UTF-8) first. Throws JetError naming
// `fileName` when the password is missing or wrong, when the scheme is one this engine does not
// support, or when the encryption header is damaged.
std::unique_ptr<PageDecryptor> openPageDecryptor(std::span<const uint8_t> headerPage,
                                                 const std::optional<std::string>& password,
                                                 const std::string& fileName);

}  // namespace velunder::jet
