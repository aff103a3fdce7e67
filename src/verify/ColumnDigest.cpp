#include "verify/ColumnDigest.h"

#include <isa-l/crc.h>

#include <algorithm>

namespace velunder::verify {

namespace {

// The library takes lengths as int; long values go through in pieces.
constexpr std::size_t kPiece = std::size_t{1} << 30;

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
    return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint32_t crc32cOf(std::string_view bytes) {
    // The iSCSI function neither presets nor inverts; the standard CRC-32C does both.
    std::uint32_t crc = 0xFFFFFFFFu;
    while (true) {
        const std::size_t n = std::min(bytes.size(), kPiece);
        crc = crc32_iscsi(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                          static_cast<int>(n), crc);
        bytes.remove_prefix(n);
        if (bytes.empty()) {
            return crc ^ 0xFFFFFFFFu;
        }
    }
}

void ColumnDigest::add(std::string_view canonical) {
    ++values;
    crc32Sum += crc32Of(canonical);
    crc32cSum += crc32cOf(canonical);
}

std::string sumText(uint128 sum) {
    std::string s;
    do {
        s.push_back(static_cast<char>('0' + static_cast<int>(sum % 10)));
        sum /= 10;
    } while (sum != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace velunder::verify
