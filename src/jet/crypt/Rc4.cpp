#include "jet/crypt/Rc4.h"

#include <utility>

namespace velunder::jet {

Rc4::Rc4(std::span<const uint8_t> key) {
    for (size_t k = 0; k < 256; ++k) {
        s_[k] = static_cast<uint8_t>(k);
    }
    uint8_t j = 0;
    for (size_t k = 0; k < 256; ++k) {
        j = static_cast<uint8_t>(j + s_[k] + (key.empty() ? 0 : key[k % key.size()]));
        std::swap(s_[k], s_[j]);
    }
}

void Rc4::apply(std::span<uint8_t> data) {
    // The state is worked on in locals: stores into `data` could alias the members, which would
    // make the compiler reload them for every byte (a page went eight times slower).
    std::array<uint8_t, 256> s = s_;
    uint8_t i = i_;
    uint8_t j = j_;
    for (auto& b : data) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        b ^= s[static_cast<uint8_t>(s[i] + s[j])];
    }
    s_ = s;
    i_ = i;
    j_ = j;
}

}  // namespace velunder::jet
