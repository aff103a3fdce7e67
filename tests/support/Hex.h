#pragma once

// Bytes written as hexadecimal digits in tests, and back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunder::test {

// "0A 1b2C" -> {0x0A, 0x1B, 0x2C}: pairs of digits, blanks between pairs ignored.
inline std::vector<uint8_t> fromHex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Two upper-case digits a byte, nothing between.
inline std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace velunder::test
