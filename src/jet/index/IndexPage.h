#pragma once

// Index pages: the leaf (0x04) and node (0x03) pages of an index B-tree.
//
// A page holds entries sorted by (key bytes, row). A leaf entry is the key followed by the row
// it points at (3-byte page and 1-byte row number, big-endian); a node entry adds the child page
// (4 bytes, big-endian) and carries the last entry of that child's subtree. On a node page with
// several children, the last child is named only by the page's tail field. Entries may share a
// prefix with the page's first entry, stored once; a bitmap marks where each entry ends.
// Layout: docs/format.md#index-pages-and-the-b-tree

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "jet/format/Flags.h"
#include "jet/format/Format.h"
#include "jet/format/Value.h"

namespace velunder::jet {

// The row an index entry points at.
struct IndexRowRef {
    uint32_t page = 0;  // 24 bits
    uint8_t row = 0;
    auto operator<=>(const IndexRowRef&) const = default;
    // The little-endian row pointer form used outside index pages: page << 8 | row.
    uint32_t pointer() const { return (page << 8) | row; }
    static IndexRowRef fromPointer(uint32_t p) { return {p >> 8, static_cast<uint8_t>(p & 0xFF)}; }
};

struct IndexEntry {
    Bytes key;
    IndexRowRef row;
    uint32_t child = 0;  // node pages only
};

// Orders entries as Access does: key bytes (unsigned, shorter first on a tie), then row.
std::strong_ordering compareIndexEntries(std::span<const uint8_t> keyA, IndexRowRef rowA,
                                         std::span<const uint8_t> keyB, IndexRowRef rowB);

struct IndexPage {
    bool leaf = true;
    uint32_t tdefPage = 0;
    uint32_t prevPage = 0;
    uint32_t nextPage = 0;
    uint32_t tailPage = 0;  // node pages: the last child, not listed among the entries
    size_t prefixLength = 0;
    size_t freeSpace = 0;  // as recorded in the page
    std::vector<IndexEntry> entries;
};

// Decodes one index page. Throws JetError naming the page when anything in it is out of range or
// inconsistent (wrong page type, entry ends outside the data area, prefix longer than the first
// entry, entries too short to hold a row reference).
IndexPage parseIndexPage(std::span<const uint8_t> page, const Format& format, uint32_t pageNumber);

// Encodes one page; entries are written as given (they must be sorted). Uses the common prefix
// of the first and last entries. Throws JetError when they do not fit.
Bytes encodeIndexPage(const IndexPage& page, const Format& format);

// An empty leaf page (an empty index's root).
Bytes emptyIndexLeaf(const Format& format, uint32_t tdefPage);

// Builds a B-tree from entries given in sorted order, writing each finished page through `sink`.
// Pages other than the root get numbers from `allocate`; the top of the tree is written at
// `rootPage` (the page the table definition names), so an index keeps its root page. Leaves are
// packed full and chained by prev/next across the level, and so is every node level. Memory holds
// one page per level plus the entry being added.
class IndexTreeBuilder {
  public:
    using PageAllocator = std::function<uint32_t()>;
    using PageSink = std::function<void(uint32_t pageNumber, std::span<const uint8_t> image)>;

    IndexTreeBuilder(const Format& format, uint32_t tdefPage, uint32_t rootPage,
                     PageAllocator allocate, PageSink sink);
    ~IndexTreeBuilder();
    IndexTreeBuilder(const IndexTreeBuilder&) = delete;
    IndexTreeBuilder& operator=(const IndexTreeBuilder&) = delete;

    // Adds the next entry; it must sort after the previous one. Throws JetError otherwise, or
    // when the entry cannot fit on a page.
    void add(std::span<const uint8_t> key, IndexRowRef row);

    // Writes the remaining pages; the root last. Call once.
    void finish();

    size_t entryCount() const { return entries_; }
    size_t pagesWritten() const { return pages_; }
    size_t depth() const;  // levels, 1 for a tree that is a single leaf

  private:
    struct Level;
    void addToLevel(size_t level, std::span<const uint8_t> entry, bool leaf);
    void closePage(size_t level, bool last);
    void emit(size_t level, uint32_t pageNumber, uint32_t next);

    const Format& format_;
    uint32_t tdefPage_;
    uint32_t rootPage_;
    PageAllocator allocate_;
    PageSink sink_;
    std::vector<std::unique_ptr<Level>> levels_;
    Bytes lastKey_;
    IndexRowRef lastRow_;
    Bytes scratch_;  // the entry being added
    bool haveLast_ = false;
    bool finished_ = false;
    size_t entries_ = 0;
    size_t pages_ = 0;
};

// The most pages IndexTreeBuilder can take for `entries` entries of `bytes` bytes together
// (key and row reference each), the largest `largest` bytes, on pages of `capacity` entry bytes.
uint64_t indexTreePagesBound(uint64_t bytes, uint64_t entries, size_t largest, size_t capacity);

}  // namespace velunder::jet
