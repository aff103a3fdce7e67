// Collecting index entries: order, uniqueness (with nulls exempt) and the distinct-key count.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>

#include "jet/format/JetError.h"
#include "jet/sort/SortKeyBuffer.h"

namespace velunder::jet {
namespace {

TEST(SortKeyBuffer, SortsByKeyThenRow) {
    SortKeyBuffer buf;
    std::mt19937 rng(7);
    std::vector<std::pair<Bytes, IndexRowRef>> expected;
    for (uint32_t i = 0; i < 4000; ++i) {
        // Keys of 1 to 25 bytes over a tiny alphabet: long shared starts, keys that are the
        // start of others, zero bytes that look like padding, lengths across 8-byte boundaries.
        Bytes key{0x7F};
        const size_t length = rng() % 25;
        for (size_t k = 0; k < length; ++k) {
            key.push_back(std::array<uint8_t, 3>{0x00, 0x01, 0x41}[rng() % 3 == 0 ? 0 : 2 - k % 2]);
        }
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

// A writer asks accepts() for every index before it adds to any: the answers must hold for the
// add() that follows, however the table grows in between.
TEST(SortKeyBuffer, AcceptsAgreesWithAdd) {
    SortKeyBuffer buf(true);
    std::set<Bytes> seen;
    std::mt19937 rng(11);
    for (uint32_t i = 0; i < 20000; ++i) {
        const uint32_t v = rng() % 15000;
        const Bytes key{0x7F, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0x00};
        buf.prefetch(key);
        const bool fresh = !seen.contains(key);
        ASSERT_EQ(buf.accepts(key), fresh) << i;
        if (fresh) {
            ASSERT_TRUE(buf.add(key, {1 + i / 100, static_cast<uint8_t>(i % 100)})) << i;
            seen.insert(key);
        } else {
            ASSERT_FALSE(buf.add(key, {1 + i / 100, static_cast<uint8_t>(i % 100)})) << i;
        }
    }
    buf.sort();
    EXPECT_EQ(buf.size(), seen.size());
    EXPECT_EQ(buf.distinctKeys(), seen.size());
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
        kJet3Format, 2, 3, [&] { return next++; },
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
