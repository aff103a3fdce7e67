#pragma once

#include <chrono>
#include <cstdint>

namespace velunder::app {

// Milliseconds since an arbitrary start, as a 32-bit count that wraps about every 49 days.
inline std::uint32_t TickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// Unsigned subtraction gives the right difference even when the count wrapped in between.
inline std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
    return now - start;
}

}  // namespace velunder::app
