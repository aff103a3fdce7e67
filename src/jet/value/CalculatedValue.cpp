/*
 * Strips and adds the wrapper around a calculated result. unwrapCalculated returns a view into the
 * caller's bytes, so those must outlive it, and it does not require the trailing 3 bytes to be
 * present.
 */
#include "jet/value/CalculatedValue.h"

#include <string>

#include "jet/format/ByteOrder.h"
#include "jet/format/ByteWriter.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

constexpr size_t kCalculatedHead = 16;
constexpr size_t kCalculatedLengthAt = kCalculatedHead;
constexpr size_t kCalculatedDataAt = kCalculatedHead + 4;
constexpr size_t kCalculatedTail = 3;

}  // namespace

std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> b) {
    if (b.size() < kCalculatedDataAt) {
        throw JetError("a calculated value of " + std::to_string(b.size()) +
                       " bytes is shorter than its " + std::to_string(kCalculatedDataAt) +
                       "-byte header");
    }
    const uint32_t n = le32(b.data() + kCalculatedLengthAt);
    // Compares with the space left instead of adding to `n`, which cannot wrap because the size
    // was checked above. With 25 bytes stored, `n` may be at most 5.
    if (n > b.size() - kCalculatedDataAt) {
        throw JetError("a calculated value claims " + std::to_string(n) + " bytes in " +
                       std::to_string(b.size() - kCalculatedDataAt));
    }
    return b.subspan(kCalculatedDataAt, n);
}

void wrapCalculated(const std::vector<uint8_t>& result, std::vector<uint8_t>& out) {
    out.assign(kCalculatedHead, 0);
    append32(out, uint32_t(result.size()));
    appendBytes(out, result.data(), result.size());
    out.resize(out.size() + kCalculatedTail, 0);
}

}  // namespace velunder::jet
