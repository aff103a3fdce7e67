// Collecting index entries: order, uniqueness (with nulls exempt) and the distinct-key count.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "jet/JetError.h"
#include "jet/SortKeyBuffer.h"

namespace velunder::jet {
namespace {

TEST(SortKeyBuffer, SortsByKeyThenRow) {
    SortKeyBuffer buf;
    std::mt19937 rng(7);
    std::vector<std::pair<Bytes, IndexRowRef>> expected;
    for (uint32_t i = 0; i < 2000; ++i) {
        Bytes key{0x7F, static_cast<uint8_t>(rng() % 16)};
        key.resize(2 + rng() % 3, 0x41);  // keys of different lengths sharing prefixes
        const IndexRowRef row{static_cast<uint32_t>(1 + rng() % 1000),
                              static_cast<uint8_t>(i % 200)};
        if (buf.add(key, row)) {
            expected.emplace_back(key, row);
        }
    }
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return compareIndexEntries(a.first, a.second, b.first, b.second) < 0;
    });
    buf.sort();
    ASSERT_EQ(buf.size(), expected.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        ASSERT_TRUE(std::ranges::equal(buf.key(i), expected[i].first)) << i;
        ASSERT_EQ(buf.row(i), expected[i].second) << i;
    }
    EXPECT_THROW(buf.add(Bytes{1}, {1, 1}), JetError);
}

TEST(SortKeyBuffer, UniqueRefusesRepeatsButNotNulls) {
    SortKeyBuffer buf(true);
    const Bytes a{0x7F, 0x01}, b{0x7F, 0x02}, nullKey{0x00};
    EXPECT_TRUE(buf.add(b, {5, 0}));
    EXPECT_TRUE(buf.add(a, {5, 1}));
    EXPECT_FALSE(buf.add(b, {5, 2}));  // same key bytes, another row
    EXPECT_TRUE(buf.add(nullKey, {5, 3}, true));
    EXPECT_TRUE(buf.add(nullKey, {5, 4}, true));
    EXPECT_EQ(buf.size(), 4u);
    buf.sort();
    EXPECT_EQ(buf.distinctKeys(), 3u);
    EXPECT_TRUE(std::ranges::equal(buf.key(0), nullKey));
}

TEST(SortKeyBuffer, FeedsTheTreeBuilder) {
    SortKeyBuffer buf;
    for (uint32_t i = 0; i < 5000; ++i) {
        const uint32_t v = (i * 7919) % 5000;
        buf.add(Bytes{0x7F, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}, {v + 1, 0});
    }
    std::map<uint32_t, Bytes> pages;
    uint32_t next = 10;
    IndexTreeBuilder builder(
        IndexPageLayout::jet3(), 2, 3, [&] { return next++; },
        [&](uint32_t n, std::span<const uint8_t> img) {
            pages[n] = Bytes(img.begin(), img.end());
        });
    buf.feed(builder);
    builder.finish();
    EXPECT_EQ(builder.entryCount(), 5000u);
    EXPECT_EQ(builder.depth(), 2u);
    EXPECT_TRUE(pages.count(3));
}

}  // namespace
}  // namespace velunder::jet
