// The B-tree builder, checked by reading back what it wrote with the page parser: every entry
// once and in order, node entries equal to their child's last entry, the tail rule, the leaf
// chain, and the root at the page the table definition names.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "jet/format/JetError.h"
#include "jet/index/IndexPage.h"

namespace velunder::jet {
namespace {

struct Written {
    std::map<uint32_t, Bytes> pages;
    uint32_t nextFree = 100;
};

struct Entry {
    Bytes key;
    IndexRowRef row;
};

// Distinct, increasing keys. Short keys share all but their last bytes, so prefix compression
// matters; long keys differ early, so pages fill with few entries and the tree grows levels.
std::vector<Entry> makeEntries(size_t n, size_t keyLen) {
    std::vector<Entry> out;
    for (size_t i = 0; i < n; ++i) {
        Bytes key(keyLen, static_cast<uint8_t>(keyLen > 16 ? i * 7 : 0x41));
        key[0] = 0x7F;
        const size_t at = keyLen > 16 ? 1 : keyLen - 2;
        key[at] = static_cast<uint8_t>(i >> 8);
        key[at + 1] = static_cast<uint8_t>(i & 0xFF);
        out.push_back({key, {static_cast<uint32_t>(1000 + i / 50), static_cast<uint8_t>(i % 50)}});
    }
    return out;
}

// Walks the subtree at `pageNo`; appends its leaf entries; returns the subtree's last entry.
IndexEntry walk(const Written& w, const Format& layout, uint32_t pageNo,
                std::vector<IndexEntry>& leaves, std::vector<uint32_t>& leafOrder, int depth) {
    EXPECT_LT(depth, 10);
    const IndexPage page = parseIndexPage(w.pages.at(pageNo), layout, pageNo);
    EXPECT_EQ(page.tdefPage, 7u);
    if (page.leaf) {
        EXPECT_EQ(page.tailPage, 0u);
        leafOrder.push_back(pageNo);
        leaves.insert(leaves.end(), page.entries.begin(), page.entries.end());
        return page.entries.empty() ? IndexEntry{} : page.entries.back();
    }
    EXPECT_FALSE(page.entries.empty());
    IndexEntry last;
    for (const auto& e : page.entries) {
        last = walk(w, layout, e.child, leaves, leafOrder, depth + 1);
        EXPECT_EQ(last.key, e.key);
        EXPECT_EQ(last.row, e.row);
    }
    if (page.entries.size() > 1 || page.tailPage != 0) {
        EXPECT_NE(page.tailPage, 0u) << "node page " << pageNo << " with several children";
        last = walk(w, layout, page.tailPage, leaves, leafOrder, depth + 1);
    }
    return last;
}

void buildAndCheck(const Format& layout, size_t n, size_t keyLen, size_t minDepth) {
    SCOPED_TRACE(testing::Message() << "entries " << n << ", key bytes " << keyLen);
    Written w;
    IndexTreeBuilder b(
        layout, 7, 42, [&] { return w.nextFree++; },
        [&](uint32_t no, std::span<const uint8_t> img) {
            EXPECT_TRUE(w.pages.emplace(no, Bytes(img.begin(), img.end())).second)
                << "page " << no << " written twice";
        });
    const auto entries = makeEntries(n, keyLen);
    for (const auto& e : entries) {
        b.add(e.key, e.row);
    }
    b.finish();
    EXPECT_GE(b.depth(), minDepth);
    ASSERT_TRUE(w.pages.count(42));
    EXPECT_EQ(w.pages.size(), b.pagesWritten());
    // The writer keeps room for the tree from this bound while rows come.
    uint64_t bytes = 0;
    size_t largest = 0;
    for (const auto& e : entries) {
        bytes += e.key.size() + 4;
        largest = std::max(largest, e.key.size() + 4);
    }
    EXPECT_LE(b.pagesWritten(),
              indexTreePagesBound(bytes, entries.size(), largest, layout.indexEntryCapacity()));

    std::vector<IndexEntry> leaves;
    std::vector<uint32_t> leafOrder;
    walk(w, layout, 42, leaves, leafOrder, 0);
    ASSERT_EQ(leaves.size(), entries.size());
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(leaves[i].key, entries[i].key) << i;
        ASSERT_EQ(leaves[i].row, entries[i].row) << i;
    }
    // The leaf level is one chain, in key order.
    for (size_t i = 0; i < leafOrder.size(); ++i) {
        const IndexPage p = parseIndexPage(w.pages.at(leafOrder[i]), layout, leafOrder[i]);
        EXPECT_EQ(p.prevPage, i == 0 ? 0 : leafOrder[i - 1]);
        EXPECT_EQ(p.nextPage, i + 1 == leafOrder.size() ? 0 : leafOrder[i + 1]);
    }
}

TEST(IndexTreeBuilder, BuildsTreesOfEveryShape) {
    for (const auto* layout : {&kJet4Format, &kJet3Format}) {
        SCOPED_TRACE(layout->pageSize);
        buildAndCheck(*layout, 0, 8, 1);       // empty root leaf
        buildAndCheck(*layout, 1, 8, 1);       // single entry
        buildAndCheck(*layout, 300, 8, 1);     // one full-ish leaf, prefix compressed
        buildAndCheck(*layout, 3000, 8, 2);    // root node over leaves
        buildAndCheck(*layout, 3000, 300, 3);  // long keys: several node levels
        // Keys near the longest a page takes: one entry a leaf, two children a node.
        buildAndCheck(*layout, 200, layout->indexEntryCapacity() - 12, 3);
    }
}

TEST(IndexTreeBuilder, RefusesDisorderAndOversizedKeys) {
    Written w;
    IndexTreeBuilder b(
        kJet4Format, 7, 42, [&] { return w.nextFree++; },
        [&](uint32_t, std::span<const uint8_t>) {});
    const Bytes k1{0x7F, 0x02}, k0{0x7F, 0x01};
    b.add(k1, {5, 1});
    EXPECT_THROW(b.add(k1, {5, 1}), JetError);  // duplicate entry
    EXPECT_THROW(b.add(k0, {9, 1}), JetError);  // smaller key
    b.add(k1, {5, 2});                          // same key, later row: fine
    EXPECT_THROW(b.add(Bytes(4000, 0x7F), {6, 0}), JetError);
}

TEST(IndexPage, EmptyLeafAndRoundTrip) {
    const auto& layout = kJet4Format;
    const Bytes empty = emptyIndexLeaf(layout, 9);
    const IndexPage p = parseIndexPage(empty, layout, 3);
    EXPECT_TRUE(p.leaf);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_EQ(p.freeSpace, 4096u - 480u);

    IndexPage node;
    node.leaf = false;
    node.tdefPage = 2;
    node.prevPage = 11;
    node.tailPage = 13;
    node.entries = {{{0x7F, 0x10, 0x20}, {300, 4}, 12}, {{0x7F, 0x10, 0x21}, {301, 0}, 14}};
    const IndexPage back = parseIndexPage(encodeIndexPage(node, layout), layout, 5);
    EXPECT_FALSE(back.leaf);
    EXPECT_EQ(back.prefixLength, 2u);
    EXPECT_EQ(back.tailPage, 13u);
    EXPECT_EQ(back.prevPage, 11u);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].key, node.entries[1].key);
    EXPECT_EQ(back.entries[1].row, node.entries[1].row);
    EXPECT_EQ(back.entries[1].child, 14u);
}

TEST(IndexPage, RejectsMalformedPages) {
    const auto& layout = kJet3Format;
    Bytes page = emptyIndexLeaf(layout, 9);
    page[0] = 0x01;
    EXPECT_THROW(parseIndexPage(page, layout, 3), JetError);  // not an index page
    page = emptyIndexLeaf(layout, 9);
    page[layout.indexPage.bitmapSize + layout.indexPage.bitmapAt - 1] =
        0x80;  // entry ends past the data area
    EXPECT_THROW(parseIndexPage(page, layout, 3), JetError);
    page = emptyIndexLeaf(layout, 9);
    page[layout.indexPage.bitmapAt] = 0x04;  // a 2-byte entry cannot hold a row reference
    EXPECT_THROW(parseIndexPage(page, layout, 3), JetError);
    page = emptyIndexLeaf(layout, 9);
    page[layout.indexPage.bitmapAt] = 0x20;  // 5-byte first entry, prefix of 9
    page[layout.indexPage.prefixAt] = 9;
    EXPECT_THROW(parseIndexPage(page, layout, 3), JetError);
    EXPECT_THROW(parseIndexPage(Bytes(100, 4), layout, 3), JetError);  // short page
}

}  // namespace
}  // namespace velunder::jet
