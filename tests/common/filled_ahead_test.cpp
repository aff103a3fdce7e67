#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/FilledAhead.h"

namespace velunder {
namespace {

struct Numbers {
    std::vector<int> items;
    bool last = false;
};

// Fills batches of `per` numbers counting up from 0, the last ending before `total`; throws
// instead of filling batch number `failAt` (counted from 0) when it is set.
struct Counter {
    int total;
    int per;
    int failAt = -1;
    int next = 0;
    int batch = 0;
    bool operator()(Numbers& b) {
        if (batch++ == failAt) {
            throw std::runtime_error("source gone");
        }
        b.items.clear();
        for (int i = 0; i < per && next < total; ++i) {
            b.items.push_back(next++);
        }
        b.last = next == total;
        return b.last;
    }
};

TEST(FilledAhead, HandsOverEveryItemInOrderThenTheErrorAfterThem) {
    // Many batches (the two are reused over and over), a full last one, an empty one, and a
    // failure after some batches: the reader gets exactly the items filled before it, then the
    // error.
    struct Case {
        int total, per, failAt;
        int expectItems;
        bool expectError;
    };
    const Case cases[] = {
        {10'000, 7, -1, 10'000, false}, {700, 7, -1, 700, false}, {0, 7, -1, 0, false},
        {10'000, 7, 300, 2100, true},   {10'000, 7, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " by " << c.per << ", fail at " << c.failAt);
        Counter counter{c.total, c.per, c.failAt};
        FilledAhead<Numbers> ahead([&counter](Numbers& b) { return counter(b); });
        std::vector<int> seen;
        bool failed = false;
        try {
            for (;;) {
                Numbers& b = ahead.take();
                seen.insert(seen.end(), b.items.begin(), b.items.end());
                if (b.last) {
                    break;
                }
            }
        } catch (const std::runtime_error& e) {
            failed = true;
            EXPECT_STREQ(e.what(), "source gone");
        }
        EXPECT_EQ(failed, c.expectError);
        ASSERT_EQ(static_cast<int>(seen.size()), c.expectItems);
        for (int i = 0; i < c.expectItems; ++i) {
            ASSERT_EQ(seen[static_cast<size_t>(i)], i);
        }
        EXPECT_THROW(ahead.take(), std::exception);  // nothing after the end
    }
}

TEST(FilledAhead, AReaderThatLeavesEarlyStopsTheFilling) {
    std::atomic<int> filled{0};
    {
        FilledAhead<Numbers> ahead([&filled](Numbers& b) {
            b.items.assign(1, filled++);
            return false;  // endless
        });
        EXPECT_EQ(ahead.take().items, std::vector<int>{0});
        EXPECT_EQ(ahead.take().items, std::vector<int>{1});
    }
    // Two batches held or ready, at most one more being filled when the reader left.
    EXPECT_LE(filled.load(), 4);
}

}  // namespace
}  // namespace velunder
