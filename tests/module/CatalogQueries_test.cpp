// GetDatabaseList and GetTableList against the server, with names that need quoting.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"
#include "mysql/MySqlError.h"
#include "mysql/Quote.h"

using namespace velunder;
using velunder::mysql::quoteIdentifier;
using velunder::test::RecordingMessageSink;
using velunder::test::ScratchDatabase;

namespace {

// Checks that the module lists databases and tables correctly when their names hold characters
// that need quoting. SetUp connects a module with the test server's settings; the tests then
// create scratch databases, fill them through ExecuteScript and compare the lists with what was
// created. The remaining tests cover an empty database, a missing one and a closed connection.
class CatalogQueries : public testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        server_ = s;
        module_ = CreateDataModAcMySql(sink_);
        module_->SetHostName(s.host);
        module_->SetPort(s.port);
        module_->SetUserName(s.user);
        module_->SetPassword(s.password);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // an open connection.
        ASSERT_TRUE(module_->Connect());
    }
    test::ServerSettings server_;
    // Declared before module_ so that it is destroyed after the module that was given it.
    RecordingMessageSink sink_;
    std::unique_ptr<TDataModAcMySql> module_;
};

bool contains(const TNameList& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST_F(CatalogQueries, NamesThatNeedQuotingAreListedAndQueriedLikeAnyOther) {
    std::vector<std::unique_ptr<ScratchDatabase>> dbs;
    for (const char* tag : {"-my-db", " blank db", "`tick`", ";semi", "_MixedCase"}) {
        dbs.push_back(std::make_unique<ScratchDatabase>(server_, tag));
    }
    const std::vector<std::string> tables = {"zeta", "Alpha-1", "with blank", "b`q", "s;c"};
    for (auto& dbp : dbs) {
        ScratchDatabase& db = *dbp;
        std::string script;
        for (const auto& t : tables) {
            // The name "s;c" puts a semicolon inside backticks; a script splitter that ignored
            // quoting would cut that statement in two.
            script += "CREATE TABLE " + db.quoted() + "." + quoteIdentifier(t) + " (x int);\r\n";
        }
        module_->ExecuteScript(script);
    }

    TNameList names = module_->GetDatabaseList();
    EXPECT_TRUE(contains(names, "mysql"));
    EXPECT_TRUE(contains(names, "information_schema"));
    for (auto& dbp : dbs) {
        const ScratchDatabase& db = *dbp;
        EXPECT_TRUE(contains(names, db.name())) << db.name();
        TNameList got = module_->GetTableList(db.name());
        // Both sides are sorted because the order of the list is not under test; a missing, extra
        // or repeated name still fails the comparison.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = tables;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << db.name();
    }
    // The lists come from the server unchanged and the current database stays where it was.
    EXPECT_TRUE(module_->QryRead.active());
    // SetUp chose no database, so the session began on "mysql"; listing the tables of five others
    // must not have moved it.
    module_->OpenReadQuery("SELECT DATABASE()");
    EXPECT_EQ(module_->QryRead.field(0).asText(), "mysql");
}

TEST_F(CatalogQueries, EmptyAndMissingDatabases) {
    ScratchDatabase empty(server_, "-empty");
    EXPECT_TRUE(module_->GetTableList(empty.name()).empty());
    try {
        module_->GetTableList("vt_no_such_database_here");
        FAIL();
    } catch (const mysql::MySqlError& e) {
        // 1049 is the server's unknown-database error, which keeps a mistyped name apart from the
        // empty list of a real database.
        EXPECT_EQ(e.errorNumber(), 1049u) << e.message();
    }
}

TEST_F(CatalogQueries, NoOpenConnectionReachesTheCaller) {
    // Undoes the connection made by SetUp: the list call must throw rather than reconnect by
    // itself, as ExecuteScript does.
    module_->Disconnect();
    EXPECT_THROW(module_->GetDatabaseList(), mysql::MySqlError);
}

}  // namespace
