#pragma once

// Sorted runs of index entries on disk: when the keys of an index outgrow their share of memory,
// they are sorted and written here, to a scratch file beside the database being written (made
// exclusively under a fresh name, removed with this object), and merged back in key order when
// the index is built. A run can also be searched for a key, which the uniqueness check of a
// unique index needs for the keys that left memory.
//
// An entry on disk: key length (2 bytes, little-endian), key bytes, row pointer (4 bytes).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "jet/index/IndexPage.h"
#include "jet/page/TempFile.h"

namespace velunder::jet {

class KeyRunFile {
  public:
    // `beside`: the database being written; the scratch file is made in its folder on the
    // first run.
    explicit KeyRunFile(std::filesystem::path beside);
    ~KeyRunFile();
    KeyRunFile(const KeyRunFile&) = delete;
    KeyRunFile& operator=(const KeyRunFile&) = delete;

    // Writing one run: entries must come in index order. endRun() finishes writing it and
    // commitRun() makes it one of the runs that runCount(), contains() and cursors see; after an
    // error (a full disk, say) abandonRun() drops it and the file stays as it was.
    //
    // The writing calls (beginRun to endRun, or abandonRun) may run on another thread than the
    // rest, one run at a time, as long as commitRun() comes after that thread is done.
    void beginRun();
    void append(std::span<const uint8_t> key, uint32_t rowPointer);
    void endRun();
    void commitRun();
    void abandonRun() noexcept;

    // After endRun(), on the same thread: once there are more than kRunsBeforeMerging runs,
    // merges the run just written with the newest runs into one (taking in each run before them
    // not larger than those together), so that a search meets a few runs, not hundreds, and each
    // entry is rewritten only a few times. The runs it replaces stay readable until commitRun(),
    // which gives their disk space back. A merge that fails (a full disk) leaves the run just
    // written as it is. Runs that already follow one another in index order and in the file are
    // joined where they lie, nothing rewritten.
    void mergeNewest();
    static constexpr size_t kRunsBeforeMerging = 8;

    size_t runCount() const { return runs_.size(); }
    uint64_t entryCount() const { return entries_; }
    // Memory kept for the runs (their search fences), not counting a cursor's buffer.
    size_t memoryBytes() const;

    // Whether run `run` holds an entry with exactly these key bytes.
    bool contains(size_t run, std::span<const uint8_t> key) const;

    // Reads one run from its start, in index order.
    class Cursor {
      public:
        Cursor(const KeyRunFile& file, size_t run);
        // The bytes [begin, end) of the file, a run's.
        Cursor(const KeyRunFile& file, uint64_t begin, uint64_t end);
        // Moves to the next entry; false at the end of the run.
        bool next();
        std::span<const uint8_t> key() const { return key_; }
        uint32_t rowPointer() const { return row_; }

      private:
        void fill(size_t keep);

        const KeyRunFile* file_;
        uint64_t offset_;  // of buffer_[0] in the file
        uint64_t end_;
        std::vector<uint8_t> buffer_;
        size_t at_ = 0;
        size_t have_ = 0;
        std::span<const uint8_t> key_;
        uint32_t row_ = 0;
    };

  private:
    struct Run {
        uint64_t begin = 0;
        uint64_t end = 0;
        uint64_t entries = 0;
        // Every few kilobytes, the offset and key of the entry that starts there: a search reads
        // only the stretch between two of them.
        std::vector<uint64_t> fenceOffsets;
        std::vector<uint32_t> fenceKeyEnds;
        std::vector<uint8_t> fenceKeys;
        std::span<const uint8_t> fenceKey(size_t i) const;
        // The first entry's row (its key is the first fence's) and the last entry: whether runs
        // follow one another is told from them.
        uint32_t firstRow = 0;
        std::vector<uint8_t> lastKey;
        uint32_t lastRow = 0;
    };

    void writeOut();
    void keepLast(size_t at);  // the entry at `at` in pending_ is the open run's last so far
    // When the runs from `first` on and `fresh` lie back to back in the file, each entirely
    // before the next in index order (as ascending keys give), the one run they make.
    std::optional<Run> joined(size_t first, const Run& fresh) const;
    void giveBack(const Run& run) noexcept;
    static size_t fenceBytes(const Run& run);
    void readAt(uint64_t offset, uint8_t* into, size_t bytes) const;
    [[noreturn]] void fail(const char* what) const;

    // Read by the searches and the budget for every key: apart from what the writing thread
    // changes with every entry, so that the two do not share cache lines.
    std::filesystem::path beside_;
    std::unique_ptr<TempFile> file_;
    std::vector<Run> runs_;
    uint64_t entries_ = 0;
    size_t fenceBytes_ = 0;

    alignas(64) std::optional<Run> open_;
    std::optional<Run> finished_;  // written, not yet committed
    // When finished_ is a merge: how many of the newest runs it replaces, and the run written
    // just before it, merged into it too (none when finished_ is those runs joined in place:
    // their bytes are then its own).
    size_t replaces_ = 0;
    std::optional<Run> merged_;
    bool joined_ = false;
    uint64_t written_ = 0;  // bytes of the file that belong to finished runs or are written
    uint64_t lastFence_ = 0;
    size_t lastAt_ = 0;  // where the open run's last entry starts in pending_
    uint64_t openEntries_ = 0;
    std::vector<uint8_t> pending_;  // bytes of the open run not yet written
};

}  // namespace velunder::jet
