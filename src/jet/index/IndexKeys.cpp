#include "jet/index/IndexKeys.h"

#include <algorithm>
#include <limits>

#include "jet/index/KeyHash.h"

namespace velunder::jet {
namespace {

// Scratch memory a sort takes beside the keys, per entry (SortKeyBuffer's items and the entries
// in their new order): counted in advance so that sorting a full buffer stays in the budget.
constexpr size_t kSortBytesPerEntry = 36;
// A filter gets two bytes a key on disk, but all filters together at most half the budget.
constexpr size_t kFilterBytesPerKey = 2;
constexpr uint64_t kFirstFilterKeys = uint64_t{1} << 20;

}  // namespace

KeyMemoryBudget::KeyMemoryBudget(size_t limitBytes, std::filesystem::path beside)
    : limit_(limitBytes), beside_(std::move(beside)) {}

void KeyMemoryBudget::spillLargest() {
    // A gathering much smaller than the budget is not worth a run of its own: with filters and
    // fences taking the rest, the budget is then passed rather than writing tiny runs.
    const size_t smallest = std::max<size_t>(limit_ / 32, 1);
    while (used_ > limit_) {
        IndexKeys* largest = nullptr;
        size_t most = 0;
        for (IndexKeys* m : members_) {
            const size_t bytes = m->memoryInBuffer();
            if (m->buffer_.size() > 0 && bytes > most) {
                most = bytes;
                largest = m;
            }
        }
        if (largest == nullptr || most < smallest) {
            return;
        }
        largest->spill();
    }
}

SortedKeys::SortedKeys(const SortKeyBuffer& memory, const KeyRunFile* runs) : memory_(&memory) {
    const size_t runCount = runs ? runs->runCount() : 0;
    cursors_.reserve(runCount);
    for (size_t r = 0; r < runCount; ++r) {
        cursors_.emplace_back(*runs, r);
    }
    keys_.resize(runCount + 1);
    rows_.resize(runCount + 1);
}

bool SortedKeys::advance(size_t source) {
    if (source < cursors_.size()) {
        KeyRunFile::Cursor& c = cursors_[source];
        if (!c.next()) {
            return false;
        }
        keys_[source] = c.key();
        rows_[source] = c.rowPointer();
        return true;
    }
    if (memoryAt_ >= memory_->size()) {
        return false;
    }
    keys_[source] = memory_->key(memoryAt_);
    rows_[source] = memory_->row(memoryAt_).pointer();
    ++memoryAt_;
    return true;
}

bool SortedKeys::before(size_t a, size_t b) const {
    return compareIndexEntries(keys_[a], IndexRowRef::fromPointer(rows_[a]), keys_[b],
                               IndexRowRef::fromPointer(rows_[b])) < 0;
}

bool SortedKeys::next() {
    // Nothing on disk: the keys in memory are the stream.
    if (cursors_.empty()) {
        if (memoryAt_ >= memory_->size()) {
            return false;
        }
        key_ = memory_->key(memoryAt_);
        row_ = memory_->row(memoryAt_).pointer();
        ++memoryAt_;
        return true;
    }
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
        // The entry handed out last is still the top: move its source on.
        std::pop_heap(heap_.begin(), heap_.end(), later);
        if (advance(heap_.back())) {
            std::push_heap(heap_.begin(), heap_.end(), later);
        } else {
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

IndexKeys::IndexKeys(bool unique, KeyMemoryBudget* budget)
    : unique_(unique), budget_(budget), buffer_(unique) {
    if (budget_) {
        budget_->members_.push_back(this);
    }
}

IndexKeys::~IndexKeys() {
    if (budget_) {
        budget_->used_ -= charged_;
        std::erase(budget_->members_, this);
    }
}

void IndexKeys::charge() {
    if (budget_) {
        const size_t now = memoryBytes();
        budget_->used_ = budget_->used_ - charged_ + now;
        charged_ = now;
    }
}

size_t IndexKeys::memoryInBuffer() const {
    return buffer_.usedBytes() + buffer_.size() * kSortBytesPerEntry;
}

size_t IndexKeys::memoryBytes() const {
    return memoryInBuffer() + filter_.memoryBytes() + (runs_ ? runs_->memoryBytes() : 0) +
           lastKey_.capacity();
}

bool IndexKeys::accepts(std::span<const uint8_t> key, bool hasNull) {
    if (!unique_ || hasNull) {
        return true;
    }
    if (ascending_) {
        if (!haveLast_ || std::ranges::lexicographical_compare(lastKey_, key)) {
            return true;
        }
        ascending_ = false;
        if (runCount() > 0) {
            rebuildFilter();
        }
    }
    if (!buffer_.accepts(key, false)) {
        return false;
    }
    if (runCount() == 0 || !filter_.mayContain(hashKey(key))) {
        return true;
    }
    for (size_t r = 0; r < runs_->runCount(); ++r) {
        if (runs_->contains(r, key)) {
            return false;
        }
    }
    return true;
}

void IndexKeys::prefetch(std::span<const uint8_t> key, bool hasNull) const {
    if (unique_ && !hasNull && !ascending_) {
        buffer_.prefetch(key, false);
        if (runCount() > 0) {
            filter_.prefetch(hashKey(key));
        }
    }
}

bool IndexKeys::add(std::span<const uint8_t> key, IndexRowRef row, bool hasNull) {
    if (!buffer_.add(key, row, hasNull)) {
        return false;
    }
    if (unique_ && !hasNull && ascending_) {
        lastKey_.assign(key.begin(), key.end());
        haveLast_ = true;
    }
    charge();
    return true;
}

void IndexKeys::sortMemory() {
    buffer_.sort();
}

SortedKeys IndexKeys::sorted() {
    buffer_.sort();
    return SortedKeys(buffer_, runs_.get());
}

void IndexKeys::spill() {
    if (buffer_.empty()) {
        return;
    }
    const size_t tableSlots = buffer_.tableSlots();
    buffer_.sort();
    if (!runs_) {
        runs_ = std::make_unique<KeyRunFile>(budget_ ? budget_->beside()
                                                     : std::filesystem::path("index"));
    }
    try {
        runs_->beginRun();
        for (size_t i = 0; i < buffer_.size(); ++i) {
            runs_->append(buffer_.key(i), buffer_.row(i).pointer());
        }
        runs_->endRun();
    } catch (...) {
        // The keys stay in memory, in order, and more may be added.
        runs_->abandonRun();
        buffer_.reopen();
        throw;
    }
    if (unique_ && !ascending_) {
        if (filtered_ + buffer_.size() > filterCapacity_) {
            rebuildFilter();
        } else {
            for (size_t i = 0; i < buffer_.size(); ++i) {
                if (!buffer_.hasNull(i)) {
                    filter_.insert(hashKey(buffer_.key(i)));
                }
            }
            filtered_ += buffer_.size();
        }
    }
    buffer_.clear(tableSlots);
    charge();
}

// A filter for every key on disk, with room for as many again (up to its share of the budget).
void IndexKeys::rebuildFilter() {
    const uint64_t onDisk = runs_->entryCount();
    uint64_t capacity = std::max(onDisk * 2, kFirstFilterKeys);
    size_t bytes = static_cast<size_t>(capacity * kFilterBytesPerKey);
    if (budget_ && bytes > budget_->limit() / 2) {
        bytes = budget_->limit() / 2;
        capacity = std::numeric_limits<uint64_t>::max();  // as good as it gets: never again
    }
    filter_ = KeyFilter();  // the old one goes first
    filter_ = KeyFilter(bytes);
    for (size_t r = 0; r < runs_->runCount(); ++r) {
        KeyRunFile::Cursor c(*runs_, r);
        while (c.next()) {
            filter_.insert(hashKey(c.key()));
        }
    }
    filterCapacity_ = capacity;
    filtered_ = onDisk;
    charge();
}

}  // namespace velunder::jet
