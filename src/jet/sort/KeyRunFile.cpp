/*
 * Keeps sorted index entries in one scratch file as runs, and reads them back through a
 * fence-guided search or forward cursors. A run is written by beginRun(), append() in index order
 * and endRun(), which leaves it in finished_. mergeNewest() may then fold older runs into it, and
 * commitRun() moves it to runs_, where contains() and cursors opened by run number find it. Until
 * then runs_ is unchanged, so older runs stay readable while a new one is written. abandonRun()
 * drops an open run by moving written_, the file's append position, back to where that run began.
 */
#include "jet/sort/KeyRunFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "jet/format/ByteOrder.h"
#include "jet/format/JetError.h"
#include "jet/sort/SortedKeys.h"

namespace velunder::jet {
namespace {

constexpr size_t kFenceEvery = 4096;             // bytes of a run between two search fences
constexpr size_t kWriteBatch = size_t{1} << 20;  // bytes gathered before a write
constexpr size_t kReadBatch = size_t{64} << 10;  // bytes a cursor reads at a time
constexpr size_t kEntryOverhead = 6;             // length and row pointer

// An entry as it lies in a run: its key's length, then (after the key) its row pointer.
size_t entryKeyLength(const uint8_t* entry) {
    return le16(entry);
}
uint32_t entryRow(const uint8_t* entry, size_t keyLength) {
    return le32(entry + 2 + keyLength);
}

bool lessKey(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::ranges::lexicographical_compare(a, b);
}

}  // namespace

KeyRunFile::KeyRunFile(std::filesystem::path beside) : beside_(std::move(beside)) {}
KeyRunFile::~KeyRunFile() = default;

// Fence keys lie end to end in one array, and fenceKeyEnds holds where each stops: with ends 3 and
// 8, fence 1 is the five bytes from 3 up to 8.
std::span<const uint8_t> KeyRunFile::Run::fenceKey(size_t i) const {
    const uint32_t from = i == 0 ? 0 : fenceKeyEnds[i - 1];
    return {fenceKeys.data() + from, fenceKeyEnds[i] - from};
}

// Takes the reason from errno, so a caller whose system call returned 0 must set errno first.
void KeyRunFile::fail(const char* what) const {
    throw ScratchFileError(std::string("cannot ") + what + " the index scratch file " +
                           (file_ ? file_->path().string() : beside_.string()) + ": " +
                           std::strerror(errno));
}

void KeyRunFile::beginRun() {
    if (!file_) {
        // Named after the database it serves, so that a user who finds one knows whose it is.
        std::filesystem::path name = beside_;
        name += ".keys";
        try {
            file_ = std::make_unique<TempFile>(TempFile::Scratch{}, name);
        } catch (const ScratchFileError&) {
            throw;
        } catch (const JetError& e) {
            throw ScratchFileError(e.message());
        }
    }
    open_ = Run{};
    open_->begin = written_;
    lastFence_ = written_;
    openEntries_ = 0;
    pending_.clear();
    // append() writes out once the batch is full, so at most kWriteBatch - 1 bytes plus one entry
    // of the greatest size are pending, and the buffer need not grow during a run.
    pending_.reserve(kWriteBatch + 2 + 0xFFFF + 4);
}

void KeyRunFile::append(std::span<const uint8_t> key, uint32_t rowPointer) {
    // The length is stored in two bytes. Checked before anything changes, so a refused key leaves
    // the open run as it was.
    if (key.size() > 0xFFFF) {
        throw JetError("index key too long for the scratch file");
    }
    const uint64_t at = written_ + pending_.size();
    // The first entry always gets a fence, which makes fenceKey(0) the run's first key; joined()
    // and contains() rely on that. With 20-byte entries the next fence falls on the entry 4100
    // bytes in, the first to start at least 4096 bytes on.
    if (openEntries_ == 0 || at - lastFence_ >= kFenceEvery) {
        open_->fenceOffsets.push_back(at);
        open_->fenceKeys.insert(open_->fenceKeys.end(), key.begin(), key.end());
        open_->fenceKeyEnds.push_back(static_cast<uint32_t>(open_->fenceKeys.size()));
        lastFence_ = at;
    }
    const size_t from = pending_.size();
    pending_.resize(from + key.size() + kEntryOverhead);
    uint8_t* p = pending_.data() + from;
    putLe(p, static_cast<uint32_t>(key.size()), 2);
    if (!key.empty()) {
        std::memcpy(p + 2, key.data(), key.size());
    }
    p += 2 + key.size();
    putLe(p, rowPointer, 4);
    if (openEntries_ == 0) {
        open_->firstRow = rowPointer;
    }
    ++openEntries_;
    lastAt_ = from;
    if (pending_.size() >= kWriteBatch) {
        // writeOut() empties pending_, and this may prove to be the run's last entry, so its key
        // and row are saved first.
        keepLast(lastAt_);
        writeOut();
    }
}

void KeyRunFile::keepLast(size_t at) {
    const uint8_t* p = pending_.data() + at;
    const size_t length = entryKeyLength(p);
    open_->lastKey.assign(p + 2, p + 2 + length);
    open_->lastRow = entryRow(p, length);
}

// A write may take only part of the bytes, hence the loop. written_ advances only after the whole
// batch is down, so a failure leaves it at the batch's start.
void KeyRunFile::writeOut() {
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::pwrite(file_->fd(), pending_.data() + done, pending_.size() - done,
                                   static_cast<off_t>(written_ + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            fail("write");
        }
        done += static_cast<size_t>(n);
    }
    written_ += pending_.size();
    pending_.clear();
}

void KeyRunFile::endRun() {
    if (!pending_.empty()) {
        keepLast(lastAt_);
    }
    writeOut();
    open_->end = written_;
    open_->entries = openEntries_;
    // fenceBytes() counts capacity, and these arrays stay in memory as long as the run does.
    open_->fenceOffsets.shrink_to_fit();
    open_->fenceKeys.shrink_to_fit();
    open_->fenceKeyEnds.shrink_to_fit();
    open_->lastKey.shrink_to_fit();
    finished_ = std::move(open_);
    // A moved-from optional still holds a value; without the reset abandonRun() would take the run
    // for open and move written_ back over it.
    open_.reset();
    replaces_ = 0;
    merged_.reset();
    joined_ = false;
    std::vector<uint8_t>().swap(pending_);  // its memory belongs to the next run's keys
}

size_t KeyRunFile::fenceBytes(const Run& run) {
    return run.fenceOffsets.capacity() * 8 + run.fenceKeyEnds.capacity() * 4 +
           run.fenceKeys.capacity() + run.lastKey.capacity();
}

// Makes one run of runs_ from `first` on and `fresh` without touching the disk. This works only if
// they lie back to back in the file and each one's last entry sorts before the next one's first;
// otherwise returns nothing.
std::optional<KeyRunFile::Run> KeyRunFile::joined(size_t first, const Run& fresh) const {
    const auto follows = [](const Run& a, const Run& b) {
        return a.entries > 0 && b.entries > 0 && a.end == b.begin &&
               compareIndexEntries(a.lastKey, IndexRowRef::fromPointer(a.lastRow), b.fenceKey(0),
                                   IndexRowRef::fromPointer(b.firstRow)) < 0;
    };
    for (size_t r = first; r < runs_.size(); ++r) {
        if (!follows(runs_[r], r + 1 < runs_.size() ? runs_[r + 1] : fresh)) {
            return std::nullopt;
        }
    }
    Run all;
    all.begin = runs_[first].begin;
    all.end = fresh.end;
    all.firstRow = runs_[first].firstRow;
    all.lastKey = fresh.lastKey;
    all.lastRow = fresh.lastRow;
    const auto add = [&all](const Run& r) {
        all.entries += r.entries;
        // Key ends count from the start of their own run's key array, so they shift: after 8 bytes
        // of earlier keys, an end of 4 becomes 12. Fence offsets are file positions and stay as
        // they are.
        const auto base = static_cast<uint32_t>(all.fenceKeys.size());
        all.fenceOffsets.insert(all.fenceOffsets.end(), r.fenceOffsets.begin(),
                                r.fenceOffsets.end());
        all.fenceKeys.insert(all.fenceKeys.end(), r.fenceKeys.begin(), r.fenceKeys.end());
        for (uint32_t end : r.fenceKeyEnds) {
            all.fenceKeyEnds.push_back(base + end);
        }
    };
    for (size_t r = first; r < runs_.size(); ++r) {
        add(runs_[r]);
    }
    add(fresh);
    return all;
}

void KeyRunFile::mergeNewest() {
    if (!finished_ || runs_.size() + 1 <= kRunsBeforeMerging) {
        return;
    }
    // The newest runs, back to the first that outweighs all those after it together.
    size_t take = 1;
    uint64_t together = finished_->entries + runs_.back().entries;
    // With runs of 100, 20 and 10 entries and 15 in the finished one, `together` starts at 25,
    // takes in the 20 to reach 45, and stops before the 100: two runs are merged with the new one.
    while (take < runs_.size() && runs_[runs_.size() - take - 1].entries <= together) {
        ++take;
        together += runs_[runs_.size() - take].entries;
    }
    if (std::optional<Run> all = joined(runs_.size() - take, *finished_)) {
        finished_ = std::move(all);
        replaces_ = take;
        joined_ = true;
        return;
    }
    // Moved aside because endRun() puts the merged run in finished_. It is not in runs_ yet, so
    // its cursor is opened by offsets.
    Run fresh = std::move(*finished_);
    finished_.reset();
    std::vector<Cursor> cursors;
    cursors.reserve(take + 1);
    for (size_t r = runs_.size() - take; r < runs_.size(); ++r) {
        cursors.emplace_back(*this, r);
    }
    cursors.emplace_back(*this, fresh.begin, fresh.end);
    try {
        beginRun();
        KeyMerge merge(std::move(cursors));
        while (merge.next()) {
            append(merge.key(), merge.rowPointer());
        }
        endRun();
    } catch (const JetError&) {
        abandonRun();
        finished_ = std::move(fresh);  // written whole; only the merge is given up
        return;
    }
    // Set only after endRun(), which clears both. commitRun() then removes the replaced runs and
    // frees the space of `fresh`.
    replaces_ = take;
    merged_ = std::move(fresh);
}

void KeyRunFile::commitRun() {
    if (!finished_) {
        return;
    }
    for (size_t r = runs_.size() - replaces_; r < runs_.size(); ++r) {
        entries_ -= runs_[r].entries;
        fenceBytes_ -= fenceBytes(runs_[r]);
        // A joined run still uses the very bytes of the runs it replaces; punching them out would
        // destroy its entries.
        if (!joined_) {
            giveBack(runs_[r]);
        }
    }
    runs_.resize(runs_.size() - replaces_);
    if (merged_) {
        // This run was never counted in entries_ or fenceBytes_, so only its disk space is given
        // back.
        giveBack(*merged_);
        merged_.reset();
    }
    replaces_ = 0;
    joined_ = false;
    entries_ += finished_->entries;
    fenceBytes_ += fenceBytes(*finished_);
    runs_.push_back(std::move(*finished_));
    finished_.reset();
}

// The disk space of a run no longer read; where the file system cannot punch holes, the space
// stays taken until the file goes.
void KeyRunFile::giveBack(const Run& run) noexcept {
    if (run.end > run.begin) {
        (void)::fallocate(file_->fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                          static_cast<off_t>(run.begin), static_cast<off_t>(run.end - run.begin));
    }
}

void KeyRunFile::abandonRun() noexcept {
    if (open_) {
        written_ = open_->begin;
        open_.reset();
        std::vector<uint8_t>().swap(pending_);
    }
}

size_t KeyRunFile::memoryBytes() const {
    return fenceBytes_;
}

void KeyRunFile::readAt(uint64_t offset, uint8_t* into, size_t bytes) const {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            ::pread(file_->fd(), into + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;  // shorter than what was written to it
            }
            fail("read");
        }
        done += static_cast<size_t>(n);
    }
}

bool KeyRunFile::contains(size_t run, std::span<const uint8_t> key) const {
    const Run& r = runs_.at(run);
    if (r.fenceOffsets.empty()) {
        return false;
    }
    // The last fence whose key is not above the key: the key can only be between it and the next.
    size_t lo = 0;
    size_t hi = r.fenceOffsets.size();
    // Ends with `lo` as the number of fences not above the key. For fences b, f, m and key h: f is
    // not above, so lo = 2; m is above, so hi = 2; the stretch from f up to m is searched.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (lessKey(key, r.fenceKey(mid))) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    if (lo == 0) {
        return false;  // before the run's first key
    }
    const size_t fence = lo - 1;
    if (std::ranges::equal(r.fenceKey(fence), key)) {
        return true;
    }
    const uint64_t from = r.fenceOffsets[fence];
    const uint64_t to = fence + 1 < r.fenceOffsets.size() ? r.fenceOffsets[fence + 1] : r.end;
    std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
    readAt(from, bytes.data(), bytes.size());
    // Fences sit on entry starts, so the stretch holds whole entries; the first greater key ends
    // the search early.
    for (size_t at = 0; at + kEntryOverhead <= bytes.size();) {
        const size_t length = entryKeyLength(bytes.data() + at);
        const std::span<const uint8_t> k(bytes.data() + at + 2, length);
        if (std::ranges::equal(k, key)) {
            return true;
        }
        if (lessKey(key, k)) {
            return false;
        }
        at += length + kEntryOverhead;
    }
    return false;
}

KeyRunFile::Cursor::Cursor(const KeyRunFile& file, size_t run)
    : Cursor(file, file.runs_.at(run).begin, file.runs_.at(run).end) {}

KeyRunFile::Cursor::Cursor(const KeyRunFile& file, uint64_t begin, uint64_t end)
    : file_(&file), offset_(begin), end_(end) {}

void KeyRunFile::Cursor::fill(size_t keep) {
    // Keeps the bytes from `keep` on (an entry cut by the end of the buffer) and reads after them.
    const size_t kept = have_ - keep;
    // offset_ is the file position of the buffer's first byte. With 65536 bytes held and `keep` at
    // 65530, the last 6 move to the front, offset_ grows by 65530, and reading goes on 6 bytes
    // past it.
    if (keep > 0 && kept > 0) {
        std::memmove(buffer_.data(), buffer_.data() + keep, kept);
    }
    offset_ += keep;
    const uint64_t left = end_ - offset_ - kept;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kReadBatch));
    if (buffer_.size() < kept + want) {
        buffer_.resize(kept + want);
    }
    file_->readAt(offset_ + kept, buffer_.data() + kept, want);
    have_ = kept + want;
    at_ = 0;
}

// key_ points into buffer_, so it holds only until the next call, which may move or reallocate
// those bytes.
bool KeyRunFile::Cursor::next() {
    for (;;) {
        if (at_ + 2 <= have_) {
            const uint8_t* p = buffer_.data() + at_;
            const size_t length = entryKeyLength(p);
            if (at_ + length + kEntryOverhead <= have_) {
                key_ = {p + 2, length};
                row_ = entryRow(p, length);
                at_ += length + kEntryOverhead;
                return true;
            }
        }
        // All of the range has been read. Otherwise fill() fetches more and the loop tries again;
        // an entry of the greatest size, 65541 bytes, exceeds one read batch and needs a second.
        if (offset_ + have_ >= end_) {
            return false;
        }
        fill(at_);
    }
}

}  // namespace velunder::jet
