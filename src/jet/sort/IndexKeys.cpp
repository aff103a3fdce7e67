#include "jet/sort/IndexKeys.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "jet/format/JetError.h"
#include "jet/sort/KeyHash.h"

namespace velunder::jet {
namespace {

// Scratch memory a sort takes beside the keys, per entry (SortKeyBuffer's items and the entries
// in their new order): counted in advance so that sorting a full buffer stays in the budget.
constexpr size_t kSortBytesPerEntry = 36;
// A filter gets two bytes a key on disk, but at most half the budget.
constexpr size_t kFilterBytesPerKey = 2;
constexpr uint64_t kFirstFilterKeys = uint64_t{1} << 20;
// How many keys ahead to ask for memory that is read out of order.
constexpr size_t kAhead = 16;

constexpr size_t kDefaultKeyMemory = size_t{64} << 20;

}  // namespace

size_t keyMemorySetting() {
    const char* text = std::getenv("VELUNDER_INDEX_MEMORY_MB");
    if (text == nullptr || *text == '\0') {
        return kDefaultKeyMemory;
    }
    size_t mb = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, mb);
    if (error != std::errc() || stop != end || mb == 0 || mb > (size_t{1} << 20)) {
        throw JetError(std::string("VELUNDER_INDEX_MEMORY_MB must be a whole number of megabytes "
                                   "from 1 to 1048576, not '") +
                       text + "'");
    }
    return mb << 20;
}

KeyMemoryBudget::KeyMemoryBudget(size_t limitBytes, std::filesystem::path beside)
    : limit_(limitBytes), beside_(std::move(beside)) {}

void KeyMemoryBudget::waitForRuns() {
    for (IndexKeys* m : members_) {
        m->waitForRun();
    }
}

void KeyMemoryBudget::settleSlow() {
    if (used_ > limit_) {
        waitForRuns();
    }
    // A gathering much smaller than the budget is not worth a run of its own: with filters and
    // fences taking the rest, the budget is then passed rather than writing tiny runs.
    const size_t smallest = std::max<size_t>(limit_ / 32, 1);
    while (2 * buffered_ > roomForBuffers()) {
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
        largest->startRun();
        if (used_ > limit_) {
            waitForRuns();
        }
    }
}

IndexKeys::IndexKeys(bool unique, KeyMemoryBudget* budget)
    : unique_(unique), budget_(budget), buffer_(unique), leaving_(unique) {
    if (budget_) {
        budget_->members_.push_back(this);
    }
}

IndexKeys::~IndexKeys() {
    if (writing_.valid()) {
        writing_.wait();  // what it met no longer matters: the keys are dropped
    }
    if (budget_) {
        budget_->used_ -= charged_;
        budget_->buffered_ -= chargedBuffer_;
        budget_->leaving_ -= chargedLeaving_;
        std::erase(budget_->members_, this);
    }
}

void IndexKeys::charge() {
    if (budget_) {
        const size_t now = memoryBytes();
        const size_t buffered = memoryInBuffer();
        budget_->used_ = budget_->used_ - charged_ + now;
        budget_->buffered_ = budget_->buffered_ - chargedBuffer_ + buffered;
        budget_->leaving_ = budget_->leaving_ - chargedLeaving_ + leavingBytes_;
        charged_ = now;
        chargedBuffer_ = buffered;
        chargedLeaving_ = leavingBytes_;
    }
}

size_t IndexKeys::memoryInBuffer() const {
    return buffer_.usedBytes() + buffer_.size() * kSortBytesPerEntry;
}

size_t IndexKeys::memoryBytes() const {
    return memoryInBuffer() + leavingBytes_ + filter_.memoryBytes() +
           (runs_ ? runs_->memoryBytes() : 0) + lastKey_.capacity();
}

bool IndexKeys::accepts(const HashedKey& hk, bool hasNull) {
    if (!unique_ || hasNull) {
        return true;
    }
    const auto key = hk.bytes();
    if (ascending_) {
        if (!haveLast_ || std::ranges::lexicographical_compare(lastKey_, key)) {
            return true;
        }
        ascending_ = false;
        if (writing_.valid()) {
            waitForRun();  // puts every run so far behind the filter
        } else if (runCount() > 0) {
            rebuildFilter();
        }
    }
    if (!buffer_.accepts(hk, false)) {
        return false;
    }
    if (writing_.valid() && leaving_.holds(hk)) {
        return false;
    }
    if (runCount() == 0 || !filter_.mayContain(hk.hash())) {
        return true;
    }
    for (size_t r = 0; r < runs_->runCount(); ++r) {
        if (runs_->contains(r, key)) {
            return false;
        }
    }
    return true;
}

void IndexKeys::prefetch(const HashedKey& key, bool hasNull) const {
    if (unique_ && !hasNull && !ascending_) {
        buffer_.prefetch(key, false);
        if (writing_.valid()) {
            leaving_.prefetch(key, false);
        }
        if (runCount() > 0) {
            filter_.prefetch(key.hash());
        }
    }
}

bool IndexKeys::add(const HashedKey& hk, IndexRowRef row, bool hasNull) {
    if (!buffer_.add(hk, row, hasNull)) {
        return false;
    }
    if (unique_ && !hasNull && ascending_) {
        const auto key = hk.bytes();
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
    waitForRun();
    buffer_.sort();
    return SortedKeys(buffer_, runs_.get());
}

void IndexKeys::startRun() {
    if (buffer_.empty()) {
        return;
    }
    waitForRun();
    if (!runs_) {
        runs_ = std::make_unique<KeyRunFile>(budget_ ? budget_->beside()
                                                     : std::filesystem::path("index"));
    }
    // leaving_ was empty; its arrays serve the next keys. Their uniqueness table grows from
    // nothing: one the size of the last would count as spent at once and be sent off again.
    std::swap(buffer_, leaving_);
    leavingBytes_ = leaving_.usedBytes() + leaving_.size() * kSortBytesPerEntry;
    leavingFilter_ = FilterWork::None;
    if (unique_ && !ascending_) {
        if (filtered_ + leaving_.size() <= filterCapacity_) {
            leavingFilter_ = FilterWork::Add;
        } else {
            // A larger filter, built beside the old one, which serves until the run is in.
            leavingFilter_ = FilterWork::Rebuild;
            nextFilterSize_ = filterSize(runs_->entryCount() + leaving_.size());
            leavingBytes_ += nextFilterSize_.bytes;
        }
    }
    // A small run (a small budget, or one squeezed by filters) is not worth a thread of its own.
    const bool small = budget_ && leavingBytes_ < budget_->limit() / 16;
    if (!small) {
        try {
            writing_ = std::async(std::launch::async, [this] { writeLeaving(); });
        } catch (const std::system_error&) {  // no thread to be had: written here below
        }
    }
    if (!writing_.valid()) {
        writing_ = std::async(std::launch::deferred, [this] { writeLeaving(); });
        waitForRun();
        return;
    }
    charge();
}

namespace {

// Puts hashes in a filter, each block asked for a few keys before it is written.
class FilterFeeder {
  public:
    explicit FilterFeeder(KeyFilter& filter) : filter_(filter) {}
    ~FilterFeeder() {
        for (; done_ < count_; ++done_) {
            filter_.insert(hashes_[done_ % kAhead]);
        }
    }
    FilterFeeder(const FilterFeeder&) = delete;
    FilterFeeder& operator=(const FilterFeeder&) = delete;

    void put(uint64_t hash) {
        if (count_ - done_ == kAhead) {
            filter_.insert(hashes_[done_ % kAhead]);
            ++done_;
        }
        filter_.prefetch(hash);
        hashes_[count_ % kAhead] = hash;
        ++count_;
    }

  private:
    KeyFilter& filter_;
    uint64_t hashes_[kAhead] = {};
    size_t count_ = 0;
    size_t done_ = 0;
};

// Every key of every run, in the filter.
void putRunKeys(const KeyRunFile& runs, FilterFeeder& feeder) {
    for (size_t r = 0; r < runs.runCount(); ++r) {
        KeyRunFile::Cursor c(runs, r);
        while (c.next()) {
            feeder.put(hashKey(c.key()));
        }
    }
}

}  // namespace

void IndexKeys::writeLeaving() {
    const LargeArray<uint32_t> order = leaving_.sortedOrder();
    const size_t n = order.size();
    runs_->beginRun();
    try {
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                __builtin_prefetch(leaving_.key(order[i + kAhead]).data());
            }
            runs_->append(leaving_.key(order[i]), leaving_.row(order[i]).pointer());
        }
        runs_->endRun();
        // Few runs: a key looked up on disk meets few of them, and merging them at the end
        // reads few at once.
        runs_->mergeNewest();
    } catch (...) {
        runs_->abandonRun();
        throw;
    }
    if (leavingFilter_ == FilterWork::None) {
        return;
    }
    // The filter the keys go to: the one in use (which the other thread reads meanwhile, as
    // KeyFilter allows), or a new one with the keys of every earlier run too.
    KeyFilter* into = &filter_;
    if (leavingFilter_ == FilterWork::Rebuild) {
        nextFilter_ = KeyFilter(nextFilterSize_.bytes);
        into = &nextFilter_;
    }
    FilterFeeder feeder(*into);
    for (size_t i = 0; i < n; ++i) {
        if (!leaving_.hasNull(i)) {
            feeder.put(hashKey(leaving_.key(i)));
        }
    }
    if (leavingFilter_ == FilterWork::Rebuild) {
        putRunKeys(*runs_, feeder);
    }
}

void IndexKeys::waitForRun() {
    if (!writing_.valid()) {
        return;
    }
    try {
        writing_.get();
    } catch (...) {
        nextFilter_ = KeyFilter();
        restoreLeaving();
        throw;
    }
    runs_->commitRun();
    switch (leavingFilter_) {
        case FilterWork::Add:
            filtered_ += leaving_.size();
            break;
        case FilterWork::Rebuild:
            filter_ = std::move(nextFilter_);
            nextFilter_ = KeyFilter();
            filterCapacity_ = nextFilterSize_.capacity;
            filtered_ = runs_->entryCount();
            break;
        case FilterWork::None:
            if (unique_ && !ascending_) {
                rebuildFilter();  // the keys stopped ascending while the run was written
            }
            break;
    }
    leaving_.clear();
    leavingBytes_ = 0;
    charge();
}

// The run did not reach the disk: its keys come back into memory, with those added since (which
// were checked against them), and more may be added.
void IndexKeys::restoreLeaving() {
    for (size_t i = 0; i < buffer_.size(); ++i) {
        leaving_.add(buffer_.key(i), buffer_.row(i), buffer_.hasNull(i));
    }
    std::swap(buffer_, leaving_);
    leaving_.clear();
    leavingBytes_ = 0;
    charge();
}

// A filter for `onDisk` keys with room for as many again, up to its share of the budget.
IndexKeys::FilterSize IndexKeys::filterSize(uint64_t onDisk) const {
    FilterSize size;
    size.capacity = std::max(onDisk * 2, kFirstFilterKeys);
    size.bytes = static_cast<size_t>(size.capacity * kFilterBytesPerKey);
    if (budget_ && size.bytes > budget_->limit() / 2) {
        size.bytes = budget_->limit() / 2;
        size.capacity = std::numeric_limits<uint64_t>::max();  // as good as it gets: never again
    }
    return size;
}

void IndexKeys::rebuildFilter() {
    const FilterSize size = filterSize(runs_->entryCount());
    filter_ = KeyFilter();  // the old one goes first
    filter_ = KeyFilter(size.bytes);
    {
        FilterFeeder feeder(filter_);
        putRunKeys(*runs_, feeder);
    }
    filterCapacity_ = size.capacity;
    filtered_ = runs_->entryCount();
    charge();
}

}  // namespace velunder::jet
