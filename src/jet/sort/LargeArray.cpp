#include "jet/sort/LargeArray.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace velunder::jet {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFirstMapping = size_t{256} << 10;

}  // namespace

LargeBuffer::~LargeBuffer() {
    release();
}

void LargeBuffer::release() noexcept {
    if (data_ != nullptr) {
        munmap(data_, capacity_);
        data_ = nullptr;
        capacity_ = 0;
    }
}

void LargeBuffer::reserve(size_t bytes) {
    if (bytes <= capacity_) {
        return;
    }
    // Doubling keeps the number of remaps logarithmic; past 2 MiB whole huge pages are asked for.
    size_t want = std::max({bytes, capacity_ * 2, kFirstMapping});
    if (want >= kHugePage) {
        want = (want + kHugePage - 1) / kHugePage * kHugePage;
    }
    void* p = data_ == nullptr
                  ? mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : mremap(data_, capacity_, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    if (want >= kHugePage) {
        madvise(p, want, MADV_HUGEPAGE);  // a hint: without huge pages all still works
    }
    data_ = static_cast<uint8_t*>(p);
    capacity_ = want;
}

}  // namespace velunder::jet
