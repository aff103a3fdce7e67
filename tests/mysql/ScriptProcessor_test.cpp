/*
 * Runs whole scripts through ScriptProcessor and then inspects the scratch database to see which
 * statements took effect. The script and the checks share the admin connection, so the database
 * selected in SetUp applies to both.
 */
#include "mysql/ScriptProcessor.h"

#include <gtest/gtest.h>

#include <optional>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/Connection.h"
#include "mysql/MySqlError.h"
#include "mysql/ReadOnlyQuery.h"

using namespace velunder::mysql;
using velunder::test::ScratchDatabase;

namespace {

class ScriptProcessorTest : public testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        db_.emplace(s);
        // The unqualified names in the scripts and DATABASE() in tables() rely on this selection.
        db_->admin().execute("USE " + db_->quoted());
    }
    // The table names of the scratch database, in name order.
    std::string tables() {
        ReadOnlyQuery q(db_->admin());
        // The aggregate returns one row even when there are no tables; its NULL then reads as an
        // empty string.
        q.setSql(
            "SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM "
            "information_schema.tables WHERE table_schema = DATABASE()");
        q.open();
        return q.field(0).asText();
    }
    std::string select(const std::string& sql) {
        ReadOnlyQuery q(db_->admin());
        q.setSql(sql);
        q.open();
        return q.field(0).asText();
    }
    void run(const std::string& script) {
        ScriptProcessor p(db_->admin());
        p.setScript(script);
        p.execute();
    }
    std::optional<ScratchDatabase> db_;
};

TEST_F(ScriptProcessorTest, FirstFailingStatementStopsTheScriptAndEarlierOnesStay) {
    try {
        run("CREATE TABLE a (x int);\r\nCREATE TABLE b (x int);\r\nCREATE TABLE a (y int);\r\n"
            "CREATE TABLE c (x int);\r\n");
        FAIL() << "the third statement should have failed";
    } catch (const MySqlError& e) {
        EXPECT_EQ(e.errorNumber(), 1050u);  // table exists
        EXPECT_NE(e.message().find("'a'"), std::string::npos) << e.message();
    }
    // Both a and b exist because nothing is rolled back, and c is missing because the script
    // stopped at the third statement.
    EXPECT_EQ(tables(), "a,b");
}

TEST_F(ScriptProcessorTest, DelimitersInQuotesAndCommentsSplitNothing) {
    run("-- header; not a statement\n"
        "CREATE TABLE `semi;colon` (\n"
        "  v varchar(10) DEFAULT 'a;b', # trailing; comment\n"
        "  w varchar(10) DEFAULT 'it''s;\\\\' /* ; */\n"
        ");\r\n"
        "INSERT INTO `semi;colon` () VALUES ();\n"
        "INSERT INTO `semi;colon` (v) VALUES ('last') -- never run, no delimiter after it");
    EXPECT_EQ(tables(), "semi;colon");
    EXPECT_EQ(select("SELECT COUNT(*) FROM `semi;colon`"), "1");
    EXPECT_EQ(select("SELECT v FROM `semi;colon`"), "a;b");
    EXPECT_EQ(select("SELECT w FROM `semi;colon`"), "it's;\\");
}

TEST_F(ScriptProcessorTest, StatementsWithResultsDoNotBlockTheNext) {
    // The SELECT and SHOW leave results behind, which must be cleared before the server accepts
    // the CREATE.
    run("SELECT 1; SHOW TABLES; CREATE TABLE t (x int);");
    EXPECT_EQ(tables(), "t");
}

}  // namespace
