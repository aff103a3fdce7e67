#include "jet/sort/SortedKeys.h"

#include <algorithm>
#include <cstring>

#include "common/FilledAhead.h"

namespace velunder::jet {
namespace {

// Entries the merge thread gathers before handing them over: enough that the hand-over costs
// little, few enough that the reader starts soon.
constexpr size_t kBatchEntries = 8192;

}  // namespace

namespace {

std::vector<KeyRunFile::Cursor> cursorsOf(const KeyRunFile* runs) {
    std::vector<KeyRunFile::Cursor> cursors;
    const size_t runCount = runs ? runs->runCount() : 0;
    cursors.reserve(runCount);
    for (size_t r = 0; r < runCount; ++r) {
        cursors.emplace_back(*runs, r);
    }
    return cursors;
}

}  // namespace

KeyMerge::KeyMerge(const SortKeyBuffer& memory, const KeyRunFile* runs)
    : KeyMerge(cursorsOf(runs)) {
    memory_ = &memory;
}

// Every cursor a source, and the memory (if any) the last.
KeyMerge::KeyMerge(std::vector<KeyRunFile::Cursor> cursors)
    : memory_(nullptr),
      cursors_(std::move(cursors)),
      keys_(cursors_.size() + 1),
      rows_(cursors_.size() + 1),
      prefixes_(cursors_.size() + 1) {}

namespace {

// A key's first eight bytes as one big-endian number, zeros past its end. Two keys whose
// numbers differ are in the order of their numbers: they differ within those bytes, or the one
// that ends there is the start of the other. Equal numbers leave it to the whole keys.
uint64_t keyPrefix(std::span<const uint8_t> key) {
    uint8_t bytes[8] = {};
    if (!key.empty()) {
        std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), 8));
    }
    uint64_t v = 0;
    for (uint8_t b : bytes) {
        v = (v << 8) | b;
    }
    return v;
}

}  // namespace

bool KeyMerge::advance(size_t source) {
    if (source < cursors_.size()) {
        KeyRunFile::Cursor& c = cursors_[source];
        if (!c.next()) {
            return false;
        }
        keys_[source] = c.key();
        rows_[source] = c.rowPointer();
    } else {
        if (memory_ == nullptr || memoryAt_ >= memory_->size()) {
            return false;
        }
        keys_[source] = memory_->key(memoryAt_);
        rows_[source] = memory_->row(memoryAt_).pointer();
        ++memoryAt_;
    }
    prefixes_[source] = keyPrefix(keys_[source]);
    return true;
}

bool KeyMerge::before(size_t a, size_t b) const {
    if (prefixes_[a] != prefixes_[b]) {
        return prefixes_[a] < prefixes_[b];
    }
    return compareIndexEntries(keys_[a], IndexRowRef::fromPointer(rows_[a]), keys_[b],
                               IndexRowRef::fromPointer(rows_[b])) < 0;
}

bool KeyMerge::next() {
    // A heap of the sources by their current entry; the top is the next entry of the stream.
    const auto later = [this](size_t a, size_t b) { return before(b, a); };
    if (!started_) {
        started_ = true;
        for (size_t s = 0; s < keys_.size(); ++s) {
            if (advance(s)) {
                heap_.push_back(s);
            }
        }
        std::make_heap(heap_.begin(), heap_.end(), later);
    } else if (!heap_.empty()) {
        // The entry handed out last is still the top: move its source on and let it sink to its
        // place, which for runs that follow one another (ascending keys) is where it stands.
        if (advance(heap_.front())) {
            siftDownTop();
        } else {
            std::pop_heap(heap_.begin(), heap_.end(), later);
            heap_.pop_back();
        }
    }
    if (heap_.empty()) {
        return false;
    }
    key_ = keys_[heap_.front()];
    row_ = rows_[heap_.front()];
    return true;
}

void KeyMerge::siftDownTop() {
    const size_t n = heap_.size();
    const size_t moving = heap_[0];
    size_t at = 0;
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n) {
            break;
        }
        if (child + 1 < n && before(heap_[child + 1], heap_[child])) {
            ++child;
        }
        if (!before(heap_[child], moving)) {
            break;
        }
        heap_[at] = heap_[child];
        at = child;
    }
    heap_[at] = moving;
}

namespace {

// Fills a batch from the merge; true at its end.
bool fillBatch(KeyMerge& merge, MergedBatch& b) {
    b.keys.clear();
    b.ends.clear();
    b.rows.clear();
    b.last = false;
    while (b.rows.size() < kBatchEntries) {
        if (!merge.next()) {
            b.last = true;
            break;
        }
        const auto key = merge.key();
        b.keys.insert(b.keys.end(), key.begin(), key.end());
        b.ends.push_back(static_cast<uint32_t>(b.keys.size()));
        b.rows.push_back(merge.rowPointer());
    }
    return b.last;
}

}  // namespace

// The merge and the thread that fills batches from it, which ends first.
struct SortedKeys::Merging {
    explicit Merging(std::unique_ptr<KeyMerge> m)
        : merge(std::move(m)), batches([this](MergedBatch& b) { return fillBatch(*merge, b); }) {}
    std::unique_ptr<KeyMerge> merge;
    FilledAhead<MergedBatch> batches;
};

SortedKeys::SortedKeys(const SortKeyBuffer& memory, const KeyRunFile* runs) : memory_(&memory) {
    if (runs == nullptr || runs->runCount() == 0) {
        return;
    }
    ahead_ = std::make_unique<Merging>(std::make_unique<KeyMerge>(memory, runs));
}

SortedKeys::SortedKeys(SortedKeys&&) noexcept = default;
SortedKeys& SortedKeys::operator=(SortedKeys&&) noexcept = default;
SortedKeys::~SortedKeys() = default;

bool SortedKeys::next() {
    if (ahead_) {
        while (batch_ == nullptr || batchAt_ == batch_->rows.size()) {
            if (batch_ != nullptr && batch_->last) {
                return false;
            }
            batch_ = &ahead_->batches.take();
            batchAt_ = 0;
        }
        const uint32_t from = batchAt_ == 0 ? 0 : batch_->ends[batchAt_ - 1];
        key_ = {batch_->keys.data() + from, batch_->ends[batchAt_] - from};
        row_ = batch_->rows[batchAt_];
        ++batchAt_;
        return true;
    }
    if (memoryAt_ >= memory_->size()) {
        return false;
    }
    key_ = memory_->key(memoryAt_);
    row_ = memory_->row(memoryAt_).pointer();
    ++memoryAt_;
    return true;
}

}  // namespace velunder::jet
