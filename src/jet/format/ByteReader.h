#pragma once

// Bounds-checked little-endian reads over a byte buffer taken from the file. Every offset and
// length that comes from disk goes through here, so a malformed file gives a JetError naming
// what was being read instead of an out-of-bounds access.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "jet/format/Format.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

class ByteReader {
  public:
    ByteReader(std::span<const uint8_t> data, std::string what)
        : data_(data), what_(std::move(what)) {}

    size_t size() const { return data_.size(); }
    const std::string& what() const { return what_; }

    void need(size_t offset, size_t length) const {
        if (offset > data_.size() || length > data_.size() - offset) {
            throw JetError(what_ + ": " + std::to_string(length) + " bytes at offset " +
                           std::to_string(offset) + " run past its end (" +
                           std::to_string(data_.size()) + " bytes)");
        }
    }
    uint8_t u8(size_t o) const {
        need(o, 1);
        return data_[o];
    }
    uint16_t u16(size_t o) const {
        need(o, 2);
        return le16(data_.data() + o);
    }
    uint32_t u24(size_t o) const {
        need(o, 3);
        return le24(data_.data() + o);
    }
    uint32_t u32(size_t o) const {
        need(o, 4);
        return le32(data_.data() + o);
    }
    std::span<const uint8_t> bytes(size_t o, size_t length) const {
        need(o, length);
        return data_.subspan(o, length);
    }

  private:
    std::span<const uint8_t> data_;
    std::string what_;
};

}  // namespace velunder::jet
