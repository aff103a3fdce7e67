/*
 * Converts index pages between bytes and entry lists, and packs a sorted stream of entries into a
 * B-tree. Page images are laid out in writePage from complete entry bytes; parseIndexPage does the
 * reverse and restores the shared prefix. In the builder an entry enters at level 0, and a full
 * page is written and sends its last entry, with its page number, to the level above, which may
 * overflow in turn. finish() closes what is left from the leaves up, so it must follow the last
 * add().
 */
#include "jet/index/IndexPage.h"

#include <fmt/format.h>

#include <algorithm>

#include "jet/format/ByteOrder.h"
#include "jet/format/JetError.h"

namespace velunder::jet {
namespace {

constexpr size_t kRowRefSize = 4;
constexpr size_t kChildSize = 4;

void appendRowRef(Bytes& out, IndexRowRef row) {
    appendBe(out, row.page, 3);
    out.push_back(row.row);
}

size_t commonPrefix(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Lays out one page from complete entry byte strings (key, row reference, child for nodes).
Bytes writePage(const Format& format, bool leaf, uint32_t tdefPage, uint32_t prev, uint32_t next,
                uint32_t tail, const std::vector<std::span<const uint8_t>>& entries) {
    // The entries are sorted, so what the first and last share, those between share too. The
    // comparison covers the whole entry, so with equal keys the prefix can reach into the row
    // reference.
    size_t prefix = 0;
    if (entries.size() > 1) {
        prefix = std::min(commonPrefix(entries.front(), entries.back()), format.indexMaxPrefix());
    }
    Bytes page(format.pageSize, 0);
    page[0] = leaf ? kPageTypeIndexLeaf : kPageTypeIndexNode;
    page[1] = 0x01;
    putLe(page.data() + 4, tdefPage, 4);
    putLe(page.data() + format.indexPage.prevAt, prev, 4);
    putLe(page.data() + format.indexPage.nextAt, next, 4);
    putLe(page.data() + format.indexPage.tailAt, tail, 4);
    putLe(page.data() + format.indexPage.prefixAt, static_cast<uint32_t>(prefix),
          format.indexPage.prefixWidth);
    page[format.indexPage.nodeMarkAt] = leaf ? 0 : 1;
    size_t used = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // An empty remainder is refused: it would end where the entry before it ends and set the
        // same bitmap bit, so the two would read back as one.
        const auto stored = i == 0 ? entries[i] : entries[i].subspan(prefix);
        if (stored.empty() || used + stored.size() > format.indexEntryCapacity()) {
            throw JetError(
                fmt::format("index page of table {}: entries do not fit on one page", tdefPage));
        }
        std::copy(stored.begin(), stored.end(),
                  page.begin() + static_cast<std::ptrdiff_t>(format.indexPage.firstEntryAt + used));
        used += stored.size();
        // The bit marks the offset just past the entry. Two 9-byte entries sharing 5 bytes set
        // bits 9 and 13.
        page[format.indexPage.bitmapAt + used / 8] |= static_cast<uint8_t>(1u << (used % 8));
    }
    putLe(page.data() + 2,
          static_cast<uint32_t>(format.pageSize - format.indexPage.firstEntryAt - used), 2);
    return page;
}

}  // namespace

std::strong_ordering compareIndexEntries(std::span<const uint8_t> keyA, IndexRowRef rowA,
                                         std::span<const uint8_t> keyB, IndexRowRef rowB) {
    const auto c =
        std::lexicographical_compare_three_way(keyA.begin(), keyA.end(), keyB.begin(), keyB.end());
    if (c != 0) {
        return c;
    }
    return rowA <=> rowB;
}

IndexPage parseIndexPage(std::span<const uint8_t> page, const Format& format, uint32_t pageNumber) {
    auto fail = [&](const std::string& what) -> JetError {
        return JetError(fmt::format("index page {}: {}", pageNumber, what));
    };
    if (page.size() != format.pageSize) {
        throw fail(fmt::format("page of {} bytes, expected {}", page.size(), format.pageSize));
    }
    if (page[0] != kPageTypeIndexLeaf && page[0] != kPageTypeIndexNode) {
        throw fail(fmt::format("page type 0x{:02X} is not an index page", page[0]));
    }
    IndexPage out;
    out.leaf = page[0] == kPageTypeIndexLeaf;
    out.freeSpace = le16(page.data() + 2);
    out.tdefPage = le32(page.data() + 4);
    out.prevPage = le32(page.data() + format.indexPage.prevAt);
    out.nextPage = le32(page.data() + format.indexPage.nextAt);
    out.tailPage = le32(page.data() + format.indexPage.tailAt);
    out.prefixLength = format.indexPage.prefixWidth == 1
                           ? page[format.indexPage.prefixAt]
                           : le16(page.data() + format.indexPage.prefixAt);
    const size_t capacity = format.indexEntryCapacity();
    const size_t minEntry = kRowRefSize + (out.leaf ? 0 : kChildSize);
    const auto data = page.subspan(format.indexPage.firstEntryAt);

    size_t start = 0;
    // Bit 0 is passed over, since an entry ending there would have no bytes. Each set bit ends one
    // entry and starts the next: bits 9 and 13 give stored parts of 9 and 4 bytes.
    for (size_t bit = 1; bit < format.indexPage.bitmapSize * 8; ++bit) {
        if (((page[format.indexPage.bitmapAt + bit / 8] >> (bit % 8)) & 1) == 0) {
            continue;
        }
        // Tested before the slice is taken, which would otherwise run past the data. A bit equal
        // to the capacity is valid: that entry ends with the last data byte.
        if (bit > capacity) {
            throw fail(
                fmt::format("entry ends at byte {}, past the page's {} data bytes", bit, capacity));
        }
        const auto stored = data.subspan(start, bit - start);
        Bytes full;
        if (out.entries.empty()) {
            if (stored.size() < out.prefixLength) {
                throw fail(
                    fmt::format("first entry ({} bytes) is shorter than the shared prefix "
                                "({} bytes)",
                                stored.size(), out.prefixLength));
            }
            full.assign(stored.begin(), stored.end());
        } else {
            const auto& first = out.entries.front();
            full.reserve(out.prefixLength + stored.size());
            // The prefix comes from the first entry as stored, row reference included.
            Bytes firstFull = first.key;
            appendRowRef(firstFull, first.row);
            if (!out.leaf) {
                appendBe(firstFull, first.child, 4);
            }
            full.assign(firstFull.begin(),
                        firstFull.begin() + static_cast<std::ptrdiff_t>(out.prefixLength));
            full.insert(full.end(), stored.begin(), stored.end());
        }
        // Must come before the subtraction below, which is unsigned and would wrap on a short
        // entry. Exactly minEntry bytes means an empty key.
        if (full.size() < minEntry) {
            throw fail(fmt::format("entry {} has {} bytes, too short for a {} entry",
                                   out.entries.size(), full.size(), out.leaf ? "leaf" : "node"));
        }
        IndexEntry e;
        size_t keyLen = full.size() - minEntry;
        e.key.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keyLen));
        e.row.page = readBe(full.data() + keyLen, 3);
        e.row.row = full[keyLen + 3];
        if (!out.leaf) {
            e.child = readBe(full.data() + keyLen + 4, 4);
        }
        out.entries.push_back(std::move(e));
        start = bit;
    }
    if (out.prefixLength > 0 && out.entries.empty()) {
        throw fail("shared prefix on a page without entries");
    }
    return out;
}

// The prefixLength and freeSpace of the given page are not used: writePage works both out anew, so
// a parsed page can be encoded after its entries have changed.
Bytes encodeIndexPage(const IndexPage& page, const Format& format) {
    std::vector<Bytes> full;
    full.reserve(page.entries.size());
    for (const auto& e : page.entries) {
        Bytes b = e.key;
        appendRowRef(b, e.row);
        if (!page.leaf) {
            appendBe(b, e.child, 4);
        }
        full.push_back(std::move(b));
    }
    std::vector<std::span<const uint8_t>> spans(full.begin(), full.end());
    return writePage(format, page.leaf, page.tdefPage, page.prevPage, page.nextPage, page.tailPage,
                     spans);
}

Bytes emptyIndexLeaf(const Format& format, uint32_t tdefPage) {
    return writePage(format, true, tdefPage, 0, 0, 0, {});
}

// ---------------------------------------------------------------------------------------------
// Tree builder

struct IndexTreeBuilder::Level {
    bool leaf = true;
    Bytes data;                // the entries of the page being filled, back to back
    std::vector<size_t> ends;  // end of each entry in `data`
    uint32_t pageNumber = 0;   // 0 until the page needs a number
    uint32_t prevPage = 0;
    bool anyClosed = false;  // an earlier page of this level has been written

    std::span<const uint8_t> entry(size_t i) const {
        const size_t from = i == 0 ? 0 : ends[i - 1];
        return std::span<const uint8_t>(data).subspan(from, ends[i] - from);
    }
    // Bytes the first `n` entries take on a page.
    size_t storedSize(size_t n, std::span<const uint8_t> extra, size_t maxPrefix) const {
        if (n == 0) {
            return extra.size();
        }
        // The prefix depends on the last entry, so one more entry can also lengthen the earlier
        // ones. Two 10-byte entries sharing 6 bytes take 20 - 6 = 14; a third of 10 bytes sharing
        // 2 with the first makes it 30 - 2 * 2 = 26, which is 12 more and not 10.
        const auto last = extra.empty() ? entry(n - 1) : extra;
        const size_t count = n + (extra.empty() ? 0 : 1);
        const size_t prefix = count > 1 ? std::min(commonPrefix(entry(0), last), maxPrefix) : 0;
        const size_t total = ends[n - 1] + extra.size();
        return total - (count - 1) * prefix;
    }
};

IndexTreeBuilder::IndexTreeBuilder(const Format& format, uint32_t tdefPage, uint32_t rootPage,
                                   PageAllocator allocate, PageSink sink)
    : format_(format),
      tdefPage_(tdefPage),
      rootPage_(rootPage),
      allocate_(std::move(allocate)),
      sink_(std::move(sink)) {}

IndexTreeBuilder::~IndexTreeBuilder() = default;

size_t IndexTreeBuilder::depth() const {
    return std::max<size_t>(1, levels_.size());
}

void IndexTreeBuilder::add(std::span<const uint8_t> key, IndexRowRef row) {
    if (finished_) {
        throw JetError("index tree: entry added after the tree was finished");
    }
    if (row.page > 0xFFFFFF) {
        throw JetError(fmt::format("index entry points at page {}, beyond 24 bits", row.page));
    }
    // Equality is refused too, so a key may repeat only with a higher row reference.
    if (haveLast_ && compareIndexEntries(lastKey_, lastRow_, key, row) >= 0) {
        throw JetError(fmt::format(
            "index tree of table {}: entries are not in key order (entry {} for row {}:{})",
            tdefPage_, entries_, row.page, row.row));
    }
    // A node entry carries the same bytes plus 4, and must fit too.
    if (key.size() + kRowRefSize + kChildSize > format_.indexEntryCapacity()) {
        throw JetError(
            fmt::format("index key of {} bytes is too long for an index page", key.size()));
    }
    scratch_.assign(key.begin(), key.end());
    appendRowRef(scratch_, row);
    addToLevel(0, scratch_, true);
    lastKey_.assign(key.begin(), key.end());
    lastRow_ = row;
    haveLast_ = true;
    ++entries_;
}

void IndexTreeBuilder::addToLevel(size_t level, std::span<const uint8_t> entry, bool leaf) {
    if (level == levels_.size()) {
        levels_.push_back(std::make_unique<Level>());
        levels_.back()->leaf = leaf;
    }
    // This reference stays good when closePage() below adds levels, because levels_ holds pointers
    // and growing it does not move the Level objects.
    Level& lv = *levels_[level];
    const size_t n = lv.ends.size();
    // An empty page takes its entry without a test: add() has already made sure that the key fits,
    // even with a child number.
    if (n > 0) {
        // A leaf stores all its entries; a node stores all but the last child, which is named
        // by the tail field: adding a child turns the current last one into a stored entry.
        const size_t needed = lv.leaf ? lv.storedSize(n, entry, format_.indexMaxPrefix())
                                      : lv.storedSize(n, {}, format_.indexMaxPrefix());
        // For a node this asks whether the children already there would fit with the last of them
        // stored. If not, the page closes with that one in the tail field; the others were found
        // to fit when it was added.
        if (needed > format_.indexEntryCapacity()) {
            closePage(level, false);
        }
    }
    lv.data.insert(lv.data.end(), entry.begin(), entry.end());
    lv.ends.push_back(lv.data.size());
}

void IndexTreeBuilder::emit(size_t level, uint32_t pageNumber, uint32_t next) {
    Level& lv = *levels_[level];
    std::vector<std::span<const uint8_t>> stored;
    uint32_t tail = 0;
    size_t count = lv.ends.size();
    // The child number is the last four bytes of an entry. An only child stays a stored entry and
    // the tail stays 0, so the page is not left without entries.
    if (!lv.leaf && count > 1) {
        tail = readBe(lv.entry(count - 1).data() + lv.entry(count - 1).size() - 4, 4);
        --count;
    }
    for (size_t i = 0; i < count; ++i) {
        stored.push_back(lv.entry(i));
    }
    const bool root = pageNumber == rootPage_;
    const Bytes image = writePage(format_, lv.leaf, tdefPage_, root ? 0 : lv.prevPage,
                                  root ? 0 : next, tail, stored);
    // The image ends with this call, so the sink must have written or copied it when it returns.
    sink_(pageNumber, image);
    ++pages_;
}

void IndexTreeBuilder::closePage(size_t level, bool last) {
    Level& lv = *levels_[level];
    const bool isTop = level + 1 == levels_.size();
    // A level still on its first page with nothing above it is the top of the tree. Its page takes
    // the root's fixed number and needs no parent entry, which ends the climb in finish().
    if (last && !lv.anyClosed && isTop) {
        emit(level, rootPage_, 0);
        return;
    }
    if (lv.pageNumber == 0) {
        lv.pageNumber = allocate_();
    }
    // The following page's number is drawn now, because this page is written once and must already
    // name it. If 20 and 21 are drawn, page 20 is written with next 21, and page 21 later with
    // prev 20.
    const uint32_t next = last ? 0 : allocate_();
    emit(level, lv.pageNumber, next);

    // The parent's entry: the last entry of this page's subtree, and this page as the child.
    const auto lastEntry = lv.entry(lv.ends.size() - 1);
    // A leaf's entry goes up whole, a node's without the child number it carried: a 9-byte leaf
    // entry becomes 13 bytes and stays 13 on higher levels. It is copied because lastEntry looks
    // into `data`, which is cleared below.
    Bytes parentEntry(lastEntry.begin(),
                      lastEntry.begin() + (lv.leaf ? lastEntry.size() : lastEntry.size() - 4));
    appendBe(parentEntry, lv.pageNumber, 4);

    lv.prevPage = lv.pageNumber;
    lv.pageNumber = next;
    lv.anyClosed = true;
    lv.data.clear();
    lv.ends.clear();
    addToLevel(level + 1, parentEntry, false);
}

void IndexTreeBuilder::finish() {
    if (finished_) {
        throw JetError("index tree finished twice");
    }
    // Set before a page is written, so after a failure in the sink a second call is refused and
    // does not write pages again.
    finished_ = true;
    if (levels_.empty()) {
        const Bytes image = emptyIndexLeaf(format_, tdefPage_);
        sink_(rootPage_, image);
        ++pages_;
        return;
    }
    // The size is read again on each pass, since closing a level can put a new one on top. Each
    // level must get its last child from the one below before it is closed itself.
    for (size_t level = 0; level < levels_.size(); ++level) {
        closePage(level, true);
    }
}

// The builder closes a leaf only when the next entry does not fit, so every leaf but the last
// holds more than the capacity less the largest entry (counting stored bytes, which prefix
// sharing makes no larger than these). A level above has an entry per page below, at most four
// bytes longer (the child page); a node page has at least two children, and is bounded here as
// if it had room for two entries less.
uint64_t indexTreePagesBound(uint64_t bytes, uint64_t entries, size_t largest, size_t capacity) {
    // With capacity 100, largest 10, 1000 bytes and 100 entries, 90 bytes a leaf give 1000 / 90 +
    // 1 = 12 leaves. Node entries are then at most 14 bytes and a node page counts as 72, so 12 *
    // 14 / 72 + 1 = 3 pages stand above, then 1, and the bound is 16. The fallback to 1 avoids a
    // wrapped subtraction and a division by zero.
    uint64_t perPage = capacity > largest ? capacity - largest : 1;
    // A leaf holds at least one entry, so entries limit the leaves too; with none there is still
    // the empty root.
    uint64_t pages = std::max<uint64_t>(1, std::min(entries, bytes / perPage + 1));
    uint64_t total = pages;
    const uint64_t nodeEntry = largest + 4;
    perPage = capacity > 2 * nodeEntry ? capacity - 2 * nodeEntry : 1;
    while (pages > 1) {
        // Half the pages below, rounded up, is fewer whenever there is more than one, so the loop
        // ends at a single root.
        pages = std::min((pages + 1) / 2, pages * nodeEntry / perPage + 1);
        total += pages;
    }
    return total;
}

}  // namespace velunder::jet
