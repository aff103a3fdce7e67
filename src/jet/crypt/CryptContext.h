#pragma once

// What every scheme of an encrypted file needs to know: the page key from the header, the
// password, and the file's name for its messages. Internal to crypt/.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "jet/crypt/PageDecryptor.h"
#include "jet/format/JetError.h"
#include "jet/format/Value.h"

namespace velunder::jet::crypt {

struct CryptContext {
    std::string fileName;
    std::array<uint8_t, 4> encodingKey{};  // the 4 bytes at 0x3E of the header page
    std::optional<Bytes> password;         // UTF-16LE, at most 255 characters

    // The 4 bytes each page's key or IV derives from: the page number, little-endian, XOR-ed
    // with the header's key.
    std::array<uint8_t, 4> pageBlock(uint32_t pageNumber) const;

    // The password, or the error that asks for one.
    const Bytes& requirePassword() const;
    [[noreturn]] void wrongPassword() const;
    // An encryption header this engine cannot read: `what` says which part and why.
    [[noreturn]] void damaged(const std::string& what) const;
    [[noreturn]] void unsupported(const std::string& scheme) const;
};

// The Office schemes, from the encryption information at 0x299 of the header page (after its
// 2-byte length): the binary ("standard" AES and RC4 CryptoAPI) and the agile one.
std::unique_ptr<PageDecryptor> openOfficeBinary(const CryptContext& ctx,
                                                std::span<const uint8_t> info);
std::unique_ptr<PageDecryptor> openOfficeAgile(const CryptContext& ctx,
                                               std::span<const uint8_t> info);

}  // namespace velunder::jet::crypt
