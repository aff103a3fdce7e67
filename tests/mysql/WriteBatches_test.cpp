// How the rows of a copy are cut into statements on a single server and on a cluster.

#include <gtest/gtest.h>

#include "mysql/ClusterInfo.h"
#include "mysql/MySqlError.h"
#include "mysql/WriteBatches.h"

namespace velunder::mysql {
namespace {

TEST(WriteBatches, StayWellBelowTheClusterLimits) {
    struct Case {
        bool galera;
        std::uint64_t maxRows, maxBytes;
        std::size_t bytes, rows;
        int retries;
    };
    constexpr std::size_t kStatement = 1u << 20;
    const Case cases[] = {
        // A single server keeps the statement size and has no row limit and no retry, whatever
        // variables it shows.
        {false, 100, 1000, kStatement, 0, 0},
        // A cluster without limits retries conflicts.
        {true, 0, 0, kStatement, 0, 10},
        // Half the rows, a quarter of the bytes; the statement size when that is smaller.
        {true, 200, 1u << 20, 1u << 18, 100, 10},
        {true, 0, 2147483647, kStatement, 0, 10},
        // Limits too small to halve still leave room for one row.
        {true, 1, 3, 1, 1, 10},
    };
    for (const Case& c : cases) {
        ClusterInfo info;
        info.galera = c.galera;
        info.maxWriteSetRows = c.maxRows;
        info.maxWriteSetBytes = c.maxBytes;
        const WriteBatchLimits l = writeBatchLimits(info, kStatement);
        EXPECT_EQ(l.bytes, c.bytes) << c.maxBytes;
        EXPECT_EQ(l.rows, c.rows) << c.maxRows;
        EXPECT_EQ(l.conflictRetries, c.retries) << c.galera;
    }
}

TEST(WriteBatches, OnlyADeadlockIsAConflict) {
    EXPECT_TRUE(isWriteConflict(MySqlError("Deadlock found when trying to get lock", 1213)));
    EXPECT_FALSE(isWriteConflict(MySqlError("Lock wait timeout exceeded", 1205)));
    EXPECT_FALSE(isWriteConflict(MySqlError("Duplicate entry '1' for key 'PRIMARY'", 1062)));
    EXPECT_FALSE(isWriteConflict(MySqlError("Lost connection", 2013)));
}

}  // namespace
}  // namespace velunder::mysql
