#pragma once

// AES encryption and decryption through OpenSSL's libcrypto, without padding: the data is a whole
// number of 16-byte blocks.

#include <cstdint>
#include <span>

namespace velunder::jet::crypt {

// Decrypts `data` in place with `key` (16, 24 or 32 bytes): in CBC mode from `iv` (16 bytes), or
// in ECB mode when `iv` is empty. Throws JetError for a key or data of a size AES cannot take.
void aesDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data);
// The same in the other direction.
void aesEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data);

}  // namespace velunder::jet::crypt
