/*
 * Runs AES over a caller's buffer in place, in either direction and in CBC or ECB mode. The two
 * public functions differ only in the flag they pass to one shared routine, which picks the
 * OpenSSL cipher, checks the sizes and reports failures as JetError. No state outlives a call, so
 * chaining starts afresh from the IV given.
 */
#include "jet/crypt/Aes.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "jet/format/JetError.h"

namespace velunder::jet::crypt {

namespace {

void aesRun(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv,
            std::span<uint8_t> data) {
    constexpr size_t kBlock = 16;
    const bool cbc = !iv.empty();
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
        case 16:
            cipher = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
            break;
        case 24:
            cipher = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
            break;
        case 32:
            cipher = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
            break;
        default:
            throw JetError("an AES key of " + std::to_string(key.size()) + " bytes");
    }
    // Padding is off, so the length must already fit: 4096 bytes are 256 blocks and pass, 20 bytes
    // leave 4 over and throw. ECB has no IV to measure.
    if (data.size() % kBlock != 0 || (cbc && iv.size() != kBlock)) {
        throw JetError("AES data of " + std::to_string(data.size()) + " bytes with an IV of " +
                       std::to_string(iv.size()));
    }
    if (data.empty()) {
        return;
    }
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
    int len = 0;
    int tail = 0;
    // The chain stops at the first failing step, a null context included. Padding must be off
    // before the update, or encryption would write a block past the end of the data and decryption
    // would hold back the last one.
    const bool ok = ctx &&
                    EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(),
                                      cbc ? iv.data() : nullptr, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), data.data(), &len, data.data(),
                                     static_cast<int>(data.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), data.data() + len, &tail) == 1;
    if (!ok || static_cast<size_t>(len + tail) != data.size()) {
        throw JetError(encrypt ? "AES encryption failed" : "AES decryption failed");
    }
}

}  // namespace

void aesDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                std::span<uint8_t> data) {
    aesRun(false, key, iv, data);
}

void aesEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                std::span<uint8_t> data) {
    aesRun(true, key, iv, data);
}

}  // namespace velunder::jet::crypt
