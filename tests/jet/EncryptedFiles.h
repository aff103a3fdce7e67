#pragma once

// Test helper: an Access file's bytes with its pages decrypted, so that any reader (ours or an
// independent one) can take it as a plain file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "jet/crypt/PageDecryptor.h"
#include "jet/format/Format.h"
#include "jet/page/Header.h"

namespace velunder::jet::test {

inline constexpr size_t kEncodingKeyOffset = 0x3E;

inline std::vector<uint8_t> readFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline size_t pageSizeOf(const std::vector<uint8_t>& file) {
    return file.size() > 0x14 && file[0x14] == 0 ? 2048 : 4096;
}

// Page 0 with its masked region in clear (Jet 3 masks 126 bytes, the later versions 128).
inline std::vector<uint8_t> clearHeaderPage(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> page(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               file.size(), pageSizeOf(file))));
    applyHeaderMask(page, page[0x14] == 0 ? JetVersion::Jet3 : JetVersion::Jet4);
    return page;
}

// The file with every page after the first run through `pages`, and the header's page key set to
// zero (in the stored, masked form) so that readers take the result as not encrypted.
inline std::vector<uint8_t> withPagesThrough(std::vector<uint8_t> file,
                                             const PageDecryptor& pages) {
    const std::vector<uint8_t> clear = clearHeaderPage(file);
    for (size_t i = 0; i < 4; ++i) {
        file[kEncodingKeyOffset + i] ^= clear[kEncodingKeyOffset + i];
    }
    const size_t ps = pageSizeOf(file);
    for (size_t p = 1; (p + 1) * ps <= file.size(); ++p) {
        pages.decrypt(static_cast<uint32_t>(p), std::span(file.data() + p * ps, ps));
    }
    return file;
}

// The plain bytes of an encrypted file (or the file as it is when it is not encrypted).
inline std::vector<uint8_t> decryptedFile(const std::vector<uint8_t>& file,
                                          const std::optional<std::string>& password,
                                          const std::string& name) {
    const auto pages = openPageDecryptor(clearHeaderPage(file), password, name);
    return pages ? withPagesThrough(file, *pages) : file;
}

inline void writeFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << p;
}

}  // namespace velunder::jet::test
