// The rows of a table read ahead on a thread: every row, in order, with the values a direct read
// gives, across batches that end on their row count and on their bytes; an empty result; and a
// reader let go in the middle of a table.

#include "to_access/RowsAhead.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/Connection.h"
#include "to_access/ServerValue.h"

namespace velunder {
namespace {

class RowsAheadTest : public testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        db_.emplace(s);
        c_ = &db_->admin();
        c_->execute("USE " + db_->quoted());
        // 3000 rows: many batches of rows; every 500th row carries 400 KB, so some batches end
        // on their bytes instead.
        c_->execute(
            "CREATE TABLE t (id int PRIMARY KEY, label varchar(20), n double, data longblob)");
        c_->execute(
            "INSERT INTO t SELECT seq, IF(seq % 7 = 0, NULL, CONCAT('row ', seq)), seq / 8, "
            "IF(seq % 500 = 0, REPEAT(CHAR(seq % 256), 400000), UNHEX(HEX(seq))) "
            "FROM seq_1_to_3000");
        c_->execute("CREATE TABLE empty (x int)");
    }

    std::vector<std::string> direct(const std::string& table) {
        mysql::ReadOnlyQuery q(*c_);
        q.setSql("SELECT * FROM " + table + " ORDER BY 1");
        q.open();
        std::vector<std::string> out;
        for (; !q.eof(); q.next()) {
            for (size_t j = 0; j < q.fieldCount(); ++j) {
                const adox::Variant v = serverValue(q.field(j));
                out.push_back(std::to_string(v.storage().index()) + ":" + v.toText());
            }
        }
        return out;
    }

    std::optional<test::ScratchDatabase> db_;
    mysql::Connection* c_ = nullptr;
};

TEST_F(RowsAheadTest, EveryRowInOrderAsADirectReadGivesIt) {
    for (const std::string table : {"t", "empty"}) {
        SCOPED_TRACE(table);
        const std::vector<std::string> expected = direct(table);
        mysql::ReadOnlyQuery q(*c_);
        q.setFetchMode(mysql::FetchMode::Streaming);
        q.setSql("SELECT * FROM " + table + " ORDER BY 1");
        q.open();
        std::vector<std::string> got;
        {
            RowsAhead rows(q, q.fieldCount());
            while (rows.next()) {
                for (ServerCell& cell : rows.row()) {
                    const adox::Variant& v = std::get<adox::Variant>(cell);
                    got.push_back(std::to_string(v.storage().index()) + ":" + v.toText());
                }
            }
            EXPECT_FALSE(rows.next());  // stays at the end
        }
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        q.close();
    }
    EXPECT_EQ(direct("t").size(), 3000u * 4);
}

TEST_F(RowsAheadTest, ALeftReaderStopsAndTheQueryCanBeClosed) {
    mysql::ReadOnlyQuery q(*c_);
    q.setFetchMode(mysql::FetchMode::Streaming);
    q.setSql("SELECT * FROM t ORDER BY 1");
    q.open();
    {
        RowsAhead rows(q, q.fieldCount());
        for (int i = 1; i <= 10; ++i) {
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(std::get<adox::Variant>(rows.row()[0]).toText(), std::to_string(i));
        }
    }
    q.close();
    // The connection serves the next statement.
    mysql::ReadOnlyQuery count(*c_);
    count.setSql("SELECT COUNT(*) FROM t");
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 3000);
}

}  // namespace
}  // namespace velunder
