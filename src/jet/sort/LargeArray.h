#pragma once

// Growable arrays for the big, short-lived tables of an index build (key bytes, entries, the
// uniqueness table). They come straight from the kernel: zero-filled without a pass of our own,
// grown by remapping instead of copying, and in huge pages where the system offers them, which
// spares most of the page faults a million-row index otherwise pays for.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace velunder::jet {

// Raw anonymous memory; new bytes read as zero.
class LargeBuffer {
  public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    LargeBuffer& operator=(LargeBuffer&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Makes at least `bytes` bytes usable, keeping the contents; may move them. Throws
    // std::bad_alloc when the system refuses.
    void reserve(size_t bytes);
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }

  private:
    void release() noexcept;

    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};

// A vector of trivially copyable values over a LargeBuffer.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    LargeArray() = default;
    explicit LargeArray(size_t zeroedCount) { resizeZeroed(zeroedCount); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return reinterpret_cast<T*>(buffer_.data()); }
    const T* data() const { return reinterpret_cast<const T*>(buffer_.data()); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

    void push_back(const T& value) { append(&value, 1); }
    void append(const T* values, size_t count) {
        if ((size_ + count) * sizeof(T) > buffer_.capacity()) {
            buffer_.reserve((size_ + count) * sizeof(T));
        }
        if (count > 0) {
            std::memcpy(static_cast<void*>(data() + size_), values, count * sizeof(T));
        }
        size_ += count;
    }
    void pop_back() { --size_; }
    // Shrinks only; the bytes past the new end are not zero any more.
    void truncate(size_t count) { size_ = count; }
    // Only for a fresh array: the kernel's pages are zero already.
    void resizeZeroed(size_t count) {
        buffer_.reserve(count * sizeof(T));
        size_ = count;
    }
    size_t memoryBytes() const { return buffer_.capacity(); }

  private:
    LargeBuffer buffer_;
    size_t size_ = 0;
};

}  // namespace velunder::jet
