// Feeds arbitrary bytes to the reading of a file's encryption: the header page unmasked, the
// scheme it names (RC4, Office RC4 CryptoAPI, standard or agile AES with its XML descriptor)
// opened with the corpus's password, and the pages after it decrypted. A JetError is the
// expected answer; anything else is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jet/crypt/PageDecryptor.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"

using namespace velunder::jet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        std::vector<uint8_t> first(data, data + std::min<size_t>(size, 4096));
        const Header h = parseHeader(first);
        if (h.encryptionKey == 0) {
            return 0;
        }
        applyHeaderMask(first, h.version);
        auto pages = openPageDecryptor(first, std::string("password"), "<fuzz>");
        if (!pages) {
            return 0;
        }
        const size_t pageSize = h.format().pageSize;
        for (size_t at = pageSize, p = 1; at + pageSize <= size && p < 4; at += pageSize, ++p) {
            std::vector<uint8_t> page(data + at, data + at + pageSize);
            pages->decrypt(static_cast<uint32_t>(p), page);
        }
    } catch (const JetError&) {
    }
    return 0;
}
