/*
 * Checks how a query presents a server result: field access and conversion, NULLs, column
 * descriptions, reopening, and the two fetch modes. The fixture fills one small table, and each
 * test opens queries on the connection they share. A buffered result knows its row count and can
 * go back to the start, while a streamed one only moves forward and occupies the connection until
 * it is read out or closed.
 */
#include "mysql/ReadOnlyQuery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "common/Exception.h"
#include "mysql/Connection.h"
#include "mysql/MySqlError.h"
#include "mysql/Quote.h"

using namespace velunder::mysql;
using velunder::test::ScratchDatabase;

namespace {

// Gives each test its own table t: row 1 has every column filled, row 2 is NULL except for its id,
// and row 3 has an empty but not NULL data value.
class ReadOnlyQueryTest : public testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        db_.emplace(s);
        c_ = &db_->admin();
        c_->execute("CREATE TABLE " + db_->quoted() +
                    ".t (id int, Label varchar(40), code char(3), note text, data varbinary(8), "
                    "n bigint)");
        c_->execute("INSERT INTO " + db_->quoted() +
                    ".t VALUES (1, 'one', 'abc', 'x', 0x00FF, -9223372036854775808),"
                    "(2, NULL, NULL, NULL, NULL, NULL), (3, 'three', 'c', 'y', '', 5)");
    }
    // Optional because the scratch database can only be built once SetUp has the server settings.
    // c_ points to the connection db_ hands out, so it must not be used before SetUp or after db_
    // is gone.
    std::optional<ScratchDatabase> db_;
    Connection* c_ = nullptr;
};

TEST_F(ReadOnlyQueryTest, FieldsByNameInAnyCaseWithNullAsEmptyOrZero) {
    ReadOnlyQuery q(*c_);
    q.setSql("SELECT * FROM " + db_->quoted() + ".t ORDER BY id");
    q.open();
    ASSERT_EQ(q.recordCount(), 3u);
    EXPECT_EQ(q.fieldByName("LABEL").asText(), "one");
    EXPECT_EQ(q.fieldByName("label").asText(), "one");
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    // The lowest 64-bit value would be lost by a conversion that goes through double or negates a
    // parsed positive number.
    EXPECT_EQ(q.fieldByName("n").asInteger(), INT64_MIN);
    EXPECT_EQ(q.fieldByName("data").bytes(), std::string_view("\0\xFF", 2));

    q.next();
    // Starts at 1 because column 0 is the id, which is 2 in this row.
    for (std::size_t i = 1; i < q.fieldCount(); ++i) {
        EXPECT_TRUE(q.field(i).isNull());
        EXPECT_EQ(q.field(i).asText(), "");
        EXPECT_EQ(q.field(i).asInteger(), 0);
    }
    q.next();
    EXPECT_FALSE(q.eof());
    EXPECT_FALSE(q.fieldByName("data").isNull());  // empty, not NULL
    q.next();
    // The end is reached only by stepping past row 3, not by standing on it.
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.field(0).asText(), MySqlError);

    q.first();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    EXPECT_THROW(q.fieldByName("Labels"), MySqlError);
    // Text that is no number throws, unlike NULL, which reads as 0.
    EXPECT_THROW(q.fieldByName("Label").asInteger(), velunder::EConvertError);
}

TEST_F(ReadOnlyQueryTest, DeclaredSizesAreInCharacters) {
    ReadOnlyQuery q(*c_);
    q.setSql("SELECT Label, code, data FROM " + db_->quoted() + ".t WHERE 1=0");
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recordCount(), 0u);
    ASSERT_EQ(q.fieldCount(), 3u);
    EXPECT_EQ(q.fieldDef(0).name, "Label");
    // In utf8mb4 the server announces a varchar(40) as 160 bytes, four for each character, so 40
    // cannot be the raw length. The varbinary(8) below stays at 8.
    EXPECT_EQ(q.fieldDef(0).declaredSize, 40u);
    EXPECT_EQ(q.fieldDef(1).declaredSize, 3u);
    EXPECT_EQ(q.fieldDef(2).declaredSize, 8u);
    EXPECT_TRUE(q.fieldDef(2).binary);
    EXPECT_FALSE(q.fieldDef(0).binary);
}

TEST_F(ReadOnlyQueryTest, ReopeningReplacesTheResultAndErrorsReachTheCaller) {
    ReadOnlyQuery q(*c_);
    q.setSql("SELECT id FROM " + db_->quoted() + ".t");
    q.open();
    q.setSql("SELECT 'x' AS other");
    q.open();
    EXPECT_EQ(q.fieldCount(), 1u);
    EXPECT_EQ(q.fieldByName("OTHER").asText(), "x");
    EXPECT_EQ(q.recordCount(), 1u);

    q.setSql("SELECT * FROM " + db_->quoted() + ".no_such_table");
    try {
        q.open();
        FAIL();
    } catch (const MySqlError& e) {
        EXPECT_EQ(e.errorNumber(), 1146u) << e.message();
    }
    // A failed open must not leave the previous result readable.
    EXPECT_FALSE(q.active());
    // A statement without a result is refused rather than taken for an empty one.
    q.setSql("DO 1");
    EXPECT_THROW(q.open(), MySqlError);
    // The connection is still usable after both.
    q.setSql("SELECT 2");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST_F(ReadOnlyQueryTest, StreamingReadsEveryRowInOrder) {
    ReadOnlyQuery q(*c_);
    q.setFetchMode(FetchMode::Streaming);
    // MariaDB's sequence engine supplies this table without a CREATE; it holds the numbers 1 to
    // 20000.
    q.setSql("SELECT seq FROM " + db_->quoted() + ".seq_1_to_20000");
    q.open();
    q.first();  // still on the first row: allowed
    // The total is unknown while rows are still arriving, so asking for it is an error.
    EXPECT_THROW(q.recordCount(), MySqlError);
    std::int64_t expected = 1;
    while (!q.eof()) {
        ASSERT_EQ(q.field(0).asInteger(), expected);
        ++expected;
        q.next();
    }
    // Counting starts at 1 and goes up once per row, so 20000 rows end at 20001; a stream cut
    // short would end lower.
    EXPECT_EQ(expected, 20001);
    EXPECT_THROW(q.first(), MySqlError);

    // Closing half-way gives the connection back for the next statement.
    q.open();
    q.next();
    // Nearly all rows are still unread here. The protocol carries one result at a time, so they
    // have to be cleared away before another statement can be sent.
    q.close();
    ReadOnlyQuery other(*c_);
    other.setSql("SELECT 7");
    other.open();
    EXPECT_EQ(other.field(0).asInteger(), 7);
}

TEST_F(ReadOnlyQueryTest, QuotedLiteralsAndNamesComeBackUnchanged) {
    const std::vector<std::string> texts = {"it's",   "back\\slash", "\\'",    "a;b",
                                            "`tick`", "''",          "\"dq\"", "end\\"};
    ReadOnlyQuery q(*c_);
    for (const std::string& t : texts) {
        // The text serves as value and as column name, so both quoting rules are tested at once:
        // `tick` needs its backticks doubled as a name but none of that as a string.
        q.setSql("SELECT " + quoteString(t) + " AS " + quoteIdentifier(t));
        q.open();
        EXPECT_EQ(q.field(0).asText(), t);
        EXPECT_EQ(q.fieldDef(0).name, t);
    }
}

}  // namespace
