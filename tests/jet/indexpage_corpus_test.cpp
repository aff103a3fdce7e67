// Every index page of the Access-written sample files decodes, and the trees they form are
// consistent: entries strictly increasing on each page and along each leaf chain, every node
// entry equal to the last entry of its child's subtree, tails only on node pages.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/index/IndexPage.h"

namespace velunder::jet {
namespace {

// One file held whole in memory, paired with the layout that divides it into pages. `layout` is
// borrowed and starts null, so `load` must set it before either method runs.
struct CorpusFile {
    std::vector<uint8_t> bytes;
    const Format* layout = nullptr;

    // A partial page at the end is not counted: 5000 bytes at 2048 a page gives 2.
    size_t pageCount() const { return bytes.size() / layout->pageSize; }
    // The span points into `bytes` and is not bounds-checked, so `n` must be below `pageCount()`
    // and `bytes` must not be resized while the span is in use.
    std::span<const uint8_t> page(uint32_t n) const {
        return std::span<const uint8_t>(bytes).subspan(n * layout->pageSize, layout->pageSize);
    }
};

CorpusFile load(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    CorpusFile f;
    f.bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The byte at 0x14 picks the layout: nonzero means Jet 4, zero Jet 3. The size test comes
    // first so that a short or empty file is never indexed; it falls to Jet 3.
    f.layout = &Format::of(f.bytes.size() > 0x14 && f.bytes[0x14] != 0 ? JetVersion::Jet4
                                                                       : JetVersion::Jet3);
    return f;
}

// Strict order: two entries with equal key and row are not less either way, so a repeated entry
// fails the checks below.
bool less(const IndexEntry& a, const IndexEntry& b) {
    return compareIndexEntries(a.key, a.row, b.key, b.row) < 0;
}

// Walks child links through pages already decoded. It keeps a reference to the map, which must
// outlive it.
class TreeChecker {
  public:
    explicit TreeChecker(const std::map<uint32_t, IndexPage>& pages) : pages_(pages) {}

    // Last entry of the subtree at `n`.
    IndexEntry lastOf(uint32_t n, int depth = 0) {
        // The depth limit ends the recursion if child links form a cycle: depths 0 to 8 are
        // followed, 9 fails with this same message.
        if (depth > 8 || !pages_.count(n)) {
            ADD_FAILURE() << "child page " << n << " is not an index page";
            return {};
        }
        const IndexPage& p = pages_.at(n);
        if (p.leaf) {
            return p.entries.empty() ? IndexEntry{} : p.entries.back();
        }
        // The tail lies after every entry's child, so when present it holds the subtree's greatest
        // entry; otherwise the last entry's child does.
        return p.tailPage != 0 ? lastOf(p.tailPage, depth + 1)
                               : lastOf(p.entries.back().child, depth + 1);
    }

  private:
    const std::map<uint32_t, IndexPage>& pages_;
};

TEST(IndexPageCorpus, EveryIndexPageDecodesAndTreesAreConsistent) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    size_t files = 0, pagesSeen = 0, nodeEntries = 0, leafEntries = 0;
    for (const auto& dir : {"jet3", "jet4"}) {
        for (const auto& de : std::filesystem::directory_iterator(corpus / dir)) {
            SCOPED_TRACE(de.path().string());
            const CorpusFile f = load(de.path());
            ++files;
            std::map<uint32_t, IndexPage> pages;
            for (uint32_t n = 1; n < f.pageCount(); ++n) {
                const uint8_t type = f.page(n)[0];
                if (type == kPageTypeIndexLeaf || type == kPageTypeIndexNode) {
                    // All pages are decoded before any tree is walked, since a child may have a
                    // higher page number than its parent.
                    ASSERT_NO_THROW(pages.emplace(n, parseIndexPage(f.page(n), *f.layout, n)))
                        << "page " << n;
                }
            }
            TreeChecker tree(pages);
            for (const auto& [n, p] : pages) {
                ++pagesSeen;
                for (size_t i = 1; i < p.entries.size(); ++i) {
                    EXPECT_TRUE(less(p.entries[i - 1], p.entries[i])) << "page " << n << " #" << i;
                }
                if (p.leaf) {
                    leafEntries += p.entries.size();
                    EXPECT_EQ(p.tailPage, 0u) << "leaf " << n;
                    // Comparing only the two entries that meet at the link is enough, because each
                    // page's own order is checked above.
                    if (p.nextPage != 0 && pages.count(p.nextPage) && !p.entries.empty()) {
                        const IndexPage& next = pages.at(p.nextPage);
                        EXPECT_EQ(next.prevPage, n) << "leaf chain at " << n;
                        ASSERT_FALSE(next.entries.empty());
                        EXPECT_TRUE(less(p.entries.back(), next.entries.front()))
                            << "leaf chain order at " << n;
                    }
                    continue;
                }
                for (const auto& e : p.entries) {
                    ++nodeEntries;
                    const IndexEntry last = tree.lastOf(e.child);
                    EXPECT_EQ(last.key, e.key) << "node " << n << " child " << e.child;
                    EXPECT_EQ(last.row, e.row) << "node " << n << " child " << e.child;
                }
                // A node with a single entry may lack a tail; one with more must have it.
                if (p.entries.size() > 1) {
                    EXPECT_NE(p.tailPage, 0u) << "node " << n;
                }
                // No node entry repeats the tail's last entry, so it can only be checked as
                // greater than the node's last one.
                if (p.tailPage != 0 && !p.entries.empty()) {
                    EXPECT_TRUE(less(p.entries.back(), tree.lastOf(p.tailPage))) << "node " << n;
                }
            }
        }
    }
    std::cout << files << " files, " << pagesSeen << " index pages, " << leafEntries
              << " leaf entries, " << nodeEntries << " node entries\n";
    // Without node pages the parent and child checks would pass having compared nothing.
    EXPECT_GT(nodeEntries, 0u);
}

// The database check reads indexes too: one byte of one stored key changed in an Access file
// is found and named.
TEST(IndexPageCorpus, DatabaseCheckFindsAChangedKey) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    CorpusFile f = load(corpus / "jet4" / "indexTestV2000.mdb");
    // The untouched file must pass first, so that a problem found later comes from the changed
    // byte.
    ASSERT_TRUE(checkDatabase(Database::openBytes(f.bytes)).consistent());
    // The first leaf page with at least two entries: change the last byte of its first key.
    for (uint32_t n = 1; n < f.pageCount(); ++n) {
        if (f.page(n)[0] != kPageTypeIndexLeaf) {
            continue;
        }
        const IndexPage p = parseIndexPage(f.page(n), *f.layout, n);
        if (p.entries.size() < 2 || p.entries[0].key.size() < 2) {
            continue;
        }
        // The first key starts at `firstEntryAt`, so a 5-byte key has its last byte 4 further on.
        const size_t at =
            n * f.layout->pageSize + f.layout->indexPage.firstEntryAt + p.entries[0].key.size() - 1;
        // Flipping one bit always changes the byte (0x41 becomes 0x40) and leaves the key's length
        // alone.
        f.bytes[at] ^= 0x01;
        const CheckReport r = checkDatabase(Database::openBytes(f.bytes));
        ASSERT_FALSE(r.consistent());
        std::string all;
        for (const auto& s : r.problems) {
            all += s + "\n";
        }
        EXPECT_NE(all.find("index"), std::string::npos) << all;
        EXPECT_NE(all.find("holds key"), std::string::npos) << all;
        // One changed page is enough; the failure below is reached only when no leaf qualified.
        return;
    }
    FAIL() << "no leaf page with entries";
}

}  // namespace
}  // namespace velunder::jet
