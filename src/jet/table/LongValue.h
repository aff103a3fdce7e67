#pragma once

// Memo and OLE values. The row holds a 12-byte header: a 30-bit length and two kind bits, then a
// row pointer. The data is inline after the header, in one LVAL row, or in a chain of LVAL rows
// each starting with the pointer to the next.
// Layout: docs/format.md#long-values

#include <cstdint>
#include <span>
#include <vector>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/page/PageFile.h"

namespace velunder::jet {

constexpr size_t kLongValueHeader = 12;

enum class LongValueKind { Inline, Single, Chain };

struct LongValueRef {
    LongValueKind kind = LongValueKind::Inline;
    uint32_t length = 0;
    RowPointer first;
};

// Parses the header; throws JetError when `field` is shorter than it.
LongValueRef parseLongValueHeader(std::span<const uint8_t> field);

class LongValueReader {
  public:
    LongValueReader(const PageFile& file, const Format& format) : file_(file), format_(format) {}

    // Reads the value whose in-row part is `field` into `out` (replacing its contents).
    // Throws JetError naming the page and row of a broken piece.
    void read(std::span<const uint8_t> field, Bytes& out);

    // Visits the LVAL rows of a value without copying data (used by the structural check).
    // Returns the number of bytes the pieces hold.
    uint64_t walk(std::span<const uint8_t> field, std::vector<RowPointer>* rows);

  private:
    std::span<const uint8_t> fetchRow(RowPointer p);
    uint64_t collect(std::span<const uint8_t> field, Bytes* out, std::vector<RowPointer>* rows);

    const PageFile& file_;
    const Format& format_;
    std::vector<uint8_t> page_;
    uint32_t loadedPage_ = 0;
    bool loaded_ = false;
};

}  // namespace velunder::jet
