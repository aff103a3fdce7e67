#include "jet/SortKeyBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "jet/JetError.h"

namespace velunder::jet {

SortKeyBuffer::SortKeyBuffer(bool unique)
    : unique_(unique), seen_(0, KeyHash{this}, KeyEqual{this}) {}

size_t SortKeyBuffer::KeyHash::operator()(uint32_t index) const {
    const auto k = owner->key(index);
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

bool SortKeyBuffer::KeyEqual::operator()(uint32_t a, uint32_t b) const {
    const auto ka = owner->key(a);
    const auto kb = owner->key(b);
    return ka.size() == kb.size() && std::equal(ka.begin(), ka.end(), kb.begin());
}

bool SortKeyBuffer::add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull) {
    if (frozen_) {
        throw JetError("index entries added after they were sorted");
    }
    if (key.size() > 0xFFFF) {
        throw JetError(fmt::format("index key of {} bytes is too long", key.size()));
    }
    if (keys_.size() + key.size() > UINT32_MAX || entries_.size() >= UINT32_MAX) {
        throw JetError("index too large to build in memory");
    }
    const auto offset = static_cast<uint32_t>(keys_.size());
    keys_.insert(keys_.end(), key.begin(), key.end());
    entries_.push_back({offset, row.pointer(), static_cast<uint16_t>(key.size()), hasNull});
    if (unique_ && !hasNull) {
        if (!seen_.insert(static_cast<uint32_t>(entries_.size() - 1)).second) {
            entries_.pop_back();
            keys_.resize(offset);
            return false;
        }
    }
    if (sorted_ && entries_.size() > 1) {
        const size_t n = entries_.size();
        sorted_ = compareIndexEntries(key, row, this->key(n - 2), this->row(n - 2)) > 0;
    }
    return true;
}

void SortKeyBuffer::sort() {
    frozen_ = true;
    // The positions the uniqueness set holds change with the order; it is not needed after
    // sorting (the sorted entries show duplicates side by side).
    seen_.clear();
    if (sorted_) {
        return;
    }
    const uint8_t* base = keys_.data();
    std::sort(entries_.begin(), entries_.end(), [base](const Entry& a, const Entry& b) {
        const int c = std::memcmp(base + a.offset, base + b.offset, std::min(a.length, b.length));
        if (c != 0) {
            return c < 0;
        }
        if (a.length != b.length) {
            return a.length < b.length;
        }
        return IndexRowRef::fromPointer(a.row) < IndexRowRef::fromPointer(b.row);
    });
    sorted_ = true;
}

size_t SortKeyBuffer::distinctKeys() const {
    size_t n = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i == 0 || !std::ranges::equal(key(i), key(i - 1))) {
            ++n;
        }
    }
    return n;
}

void SortKeyBuffer::feed(IndexTreeBuilder& builder) {
    sort();
    for (size_t i = 0; i < entries_.size(); ++i) {
        builder.add(key(i), row(i));
    }
}

size_t SortKeyBuffer::memoryBytes() const {
    return keys_.capacity() + entries_.capacity() * sizeof(Entry) +
           seen_.bucket_count() * sizeof(void*) + seen_.size() * 2 * sizeof(void*);
}

}  // namespace velunder::jet
