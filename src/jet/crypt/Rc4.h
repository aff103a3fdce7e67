#pragma once

// RC4 key stream: Jet masks part of the header page with it, and encrypted files use it for their
// pages (Jet "Encrypt database" and the RC4 CryptoAPI scheme of Access 2007 onwards).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velunder::jet {

class Rc4 {
  public:
    explicit Rc4(std::span<const uint8_t> key);
    // XORs the next bytes of the key stream into data; applying it twice restores the input.
    void apply(std::span<uint8_t> data);

  private:
    std::array<uint8_t, 256> s_{};
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};

}  // namespace velunder::jet
