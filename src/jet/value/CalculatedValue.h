#pragma once

// The wrapping a calculated column (Access 2010 and later) puts around the result it stores:
// 16 bytes Access keeps for itself (zero in a new row), the result's length (4 bytes), the
// result, then 3 more bytes.
// Layout: docs/format.md#rows

#include <cstdint>
#include <span>
#include <vector>

namespace velunder::jet {

// The result inside a stored calculated value; throws JetError when the wrapping is cut short.
std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> stored);

// `result` wrapped as Access stores it, into `out`.
void wrapCalculated(const std::vector<uint8_t>& result, std::vector<uint8_t>& out);

}  // namespace velunder::jet
