#include "jet/write/LongValueWriter.h"

#include <algorithm>
#include <cstring>

#include "jet/format/ByteWriter.h"
#include "jet/format/Flags.h"

namespace velunder::jet {

namespace {
constexpr size_t kChainPointerSize = 4;
// A chain starts on the page being filled only when that leaves a useful piece there.
constexpr size_t kSmallestChainPiece = 256;

uint32_t rowPointer(uint32_t page, unsigned row) {
    return (page << 8) | row;
}
}  // namespace

void encodeInlineLongValue(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    out.assign(kLongValueHeaderSize + data.size(), 0);
    put32(out.data(), uint32_t(data.size()) | kLongValueInline);
    if (!data.empty()) {
        std::memcpy(out.data() + kLongValueHeaderSize, data.data(), data.size());
    }
}

LongValueWriter::LongValueWriter(PageSink& sink)
    : sink_(sink), format_(sink.format()), page_(sink.format(), kLvalOwner) {}

uint32_t LongValueWriter::pagesNeeded(size_t bytes) const {
    size_t perPage = format_.row.maxLvalRow - kChainPointerSize;
    return uint32_t(bytes / perPage + 2);
}

void LongValueWriter::newPage(uint32_t page) {
    flushPage();
    page_.reset(page);
    open_ = true;
    pages_.push_back(page);
}

void LongValueWriter::flushPage() {
    if (open_) {
        sink_.write(page_.page(), page_.data());
        open_ = false;
        lastPageRoom_ = page_.room();
    }
}

void LongValueWriter::finish() {
    flushPage();
}

void LongValueWriter::store(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    out.assign(kLongValueHeaderSize, 0);
    const size_t n = data.size();
    if (n <= format_.row.maxLvalRow) {
        if (!open_ || !page_.fits(n)) {
            newPage(sink_.allocate());
        }
        std::memcpy(page_.add(n), data.data(), n);
        put32(out.data(), uint32_t(n) | kLongValueSingle);
        put32(out.data() + 4, rowPointer(page_.page(), page_.rows() - 1));
        return;
    }
    // A chain: each piece is the pointer to the next piece (0 in the last) and a chunk of data.
    // The page of the next piece is allocated before the current piece is written, so every
    // pointer is known when its page leaves memory.
    if (!open_ || page_.room() < kChainPointerSize + kSmallestChainPiece) {
        newPage(sink_.allocate());
    }
    put32(out.data(), uint32_t(n));
    put32(out.data() + 4, rowPointer(page_.page(), page_.rows()));
    size_t done = 0;
    while (done < n) {
        size_t chunk = std::min(n - done, page_.room() - kChainPointerSize);
        bool last = done + chunk == n;
        uint32_t nextPage = last ? 0 : sink_.allocate();
        uint8_t* row = page_.add(kChainPointerSize + chunk);
        put32(row, last ? 0 : rowPointer(nextPage, 0));
        std::memcpy(row + kChainPointerSize, data.data() + done, chunk);
        done += chunk;
        if (!last) {
            newPage(nextPage);
        }
    }
}

std::vector<uint32_t> LongValueWriter::pagesWithRoom() const {
    std::vector<uint32_t> r;
    size_t room = open_ ? page_.room() : lastPageRoom_;
    if (!pages_.empty() && room >= kSmallestChainPiece) {
        r.push_back(pages_.back());
    }
    return r;
}

}  // namespace velunder::jet
