#include "jet/page/DataPageBuilder.h"

#include <algorithm>

#include "jet/format/ByteWriter.h"

namespace velunder::jet {

namespace {
constexpr unsigned kMaxRowsPerPage = 255;  // row numbers are one byte in row pointers
}  // namespace

DataPageBuilder::DataPageBuilder(const Format& format, uint32_t owner)
    : format_(format), bytes_(format.pageSize, 0) {
    bytes_[0] = kPageTypeData;
    bytes_[1] = 0x01;
    put32(bytes_.data() + 4, owner);
    reset(0);
}

void DataPageBuilder::reset(uint32_t page) {
    page_ = page;
    rows_ = 0;
    end_ = format_.pageSize;
    std::fill(bytes_.begin() + 8, bytes_.end(), 0);
    free_ = format_.pageSize - format_.dataPage.firstRowAt;
    put16(bytes_.data() + 2, uint16_t(free_));
    put16(bytes_.data() + format_.dataPage.rowCountAt, 0);
}

size_t DataPageBuilder::room() const {
    if (rows_ >= kMaxRowsPerPage || free_ < 2) {
        return 0;
    }
    return free_ - 2;
}

uint8_t* DataPageBuilder::add(size_t rowBytes) {
    end_ -= rowBytes;
    put16(bytes_.data() + format_.dataPage.firstRowAt + 2 * rows_, uint16_t(end_));
    ++rows_;
    free_ -= rowBytes + 2;
    put16(bytes_.data() + 2, uint16_t(free_));
    put16(bytes_.data() + format_.dataPage.rowCountAt, uint16_t(rows_));
    return bytes_.data() + end_;
}

}  // namespace velunder::jet
