#pragma once

// An attachment's file bytes, from the FileData value its flat table stores: a 4-byte kind
// (0 as is, 1 compressed with zlib), a 4-byte length of what follows once inflated, then a
// header (its own length first, then the file's extension) and the file.
//
// Every length in it comes from the file, so none sizes memory before it is checked: the stated
// length must fit what the stored bytes can hold (as they are, or inflated at zlib's largest
// ratio), and inflating stops as soon as it would pass the stated length.

#include <cstdint>
#include <span>

#include "jet/format/Value.h"

namespace velunder::jet {

// The most bytes a zlib stream of n bytes can inflate to: deflate's best case codes a
// 258-byte match in two bits, about 1032 to 1; the small constant covers the stream's header.
constexpr uint64_t kMaxInflateRatio = 1032;
uint64_t largestInflatedSize(uint64_t compressedBytes);

// Throws JetError naming what is wrong when the data does not have this form, states a length
// its bytes cannot hold, or holds more or fewer bytes than it states.
Bytes decodeAttachmentData(std::span<const uint8_t> stored);

}  // namespace velunder::jet
