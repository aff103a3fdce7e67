// The converter module's MySQL side: connecting, settings, catalogue statements and scripts.

#include "module/DataAbstract.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"
#include "mysql/MySqlError.h"

using namespace velunder;
using velunder::test::RecordingMessageSink;
using velunder::test::ScratchDatabase;
using velunder::test::ServerSettings;

namespace {

// Exercises the module's connection life cycle and its statements against a real server. The tests
// create a module on a recording sink, load it with the server's settings through this helper, and
// then connect, query or run a script. Connect failures come back as false plus a text for
// OnError, whereas failing queries and scripts throw. Results are read from QryRead, which the
// next OpenReadQuery replaces.
void useServer(TDataModAbstract& m, const ServerSettings& s) {
    m.SetHostName(s.host);
    m.SetPort(s.port);
    m.SetUserName(s.user);
    m.SetPassword(s.password);
}

// Returns the first column of the first row. It overwrites QryRead, so a result still needed must
// be read before calling this.
std::string selectText(TDataModAbstract& m, const std::string& sql) {
    m.OpenReadQuery(sql);
    return m.QryRead.field(0).asText();
}

TEST(DataModule, CreationLeavesEverythingUnassignedAndDisconnected) {
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(m->TheSqlConnection.connected());
    EXPECT_EQ(m->TheSqlConnection.hostName(), "localhost");
    EXPECT_EQ(m->TheSqlConnection.port(), 3306);
    EXPECT_EQ(m->TheSqlConnection.user(), "root");
    EXPECT_EQ(m->TheSqlConnection.database(), "mysql");
    // The module's own name stays empty although the connection object already defaults to
    // "mysql"; the two are separate settings.
    EXPECT_EQ(m->DatabaseName, "");
    EXPECT_EQ(m->EngineType, 5);
    EXPECT_FALSE(m->OnError || m->OnRowCopied || m->OnTableBegin || m->OnConvertBegin ||
                 m->OnConvertEnd || m->OnEditSql);
    EXPECT_THROW(m->BuildAccessTable("t"), Exception);  // not built yet
}

TEST(DataModule, RefusedLoginGivesFalseAndOneErrorText) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    useServer(*m, s);
    // Adding a character makes the password wrong whatever the real one is, while host and user
    // stay valid, so the refusal comes from the login itself.
    m->SetPassword(s.password + "x");

    // Unassigned OnError: the failure is only the result.
    EXPECT_FALSE(m->Connect());

    std::vector<std::string> errors;
    m->OnError = [&](const std::string& text) { errors.push_back(text); };
    EXPECT_FALSE(m->TryConnect());
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 is a starts-with test; the rest of the server's message, which varies
    // with the client host, is left out of the comparison.
    EXPECT_EQ(errors[0].rfind("EMySqlError--Access denied for user '" + s.user + "'", 0), 0u)
        << errors[0];
    EXPECT_FALSE(m->TheSqlConnection.connected());
    EXPECT_TRUE(sink.messages.empty());  // Connect reports through OnError only
}

TEST(DataModule, UnknownDatabaseIsACaughtConnectFailure) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    useServer(*m, s);
    // Setting the name does not fail; the server rejects it when Connect tries to open the session
    // on it.
    m->SetDatabaseName("vt_no_such_database_here");
    std::string error;
    m->OnError = [&](const std::string& text) { error = text; };
    EXPECT_FALSE(m->Connect());
    EXPECT_EQ(error, "EMySqlError--Unknown database 'vt_no_such_database_here'");
}

TEST(DataModule, ConnectWhileConnectedKeepsTheConnectionAndItsSettings) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    useServer(*m, s);
    ASSERT_TRUE(m->Connect());
    // Before any database was chosen the connection opens on "mysql".
    EXPECT_EQ(selectText(*m, "SELECT DATABASE()"), "mysql");
    // The server numbers its connections, so reading the same id again later proves that no
    // reconnect took place.
    std::string id = selectText(*m, "SELECT CONNECTION_ID()");

    // These calls change stored settings only. With this host and password a real attempt would
    // fail, so the true from Connect below means that the open session was kept.
    m->SetDatabaseName("information_schema");
    m->SetPassword("wrong");
    m->SetHostName("no.such.host.invalid");
    EXPECT_TRUE(m->Connect());
    EXPECT_EQ(selectText(*m, "SELECT CONNECTION_ID()"), id);
    EXPECT_EQ(selectText(*m, "SELECT DATABASE()"), "mysql");
    EXPECT_EQ(m->DatabaseName, "information_schema");

    // The start-up check refuses a module that is already connected.
    try {
        m->DataModuleCreate();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  "The connection object is connected at startup. Please disconnect before "
                  "deployment.");
    }

    // After disconnecting, the stored settings count again. useServer restores host and password
    // but leaves the database name alone, so the new session opens on information_schema.
    m->Disconnect();
    useServer(*m, s);
    ASSERT_TRUE(m->Connect());
    EXPECT_EQ(selectText(*m, "SELECT DATABASE()"), "information_schema");
}

TEST(DataModule, OpenReadQueryReplacesTheLastResultAndLetsErrorsThrough) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    EXPECT_THROW(m->OpenReadQuery("SELECT 1"), mysql::MySqlError);  // not connected
    useServer(*m, s);
    ASSERT_TRUE(m->Connect());

    m->OpenReadQuery("SELECT 1 AS a UNION SELECT 2");
    // WHERE 1=0 gives a result without rows: the query is active and at its end at once, yet its
    // column definitions can be read.
    m->OpenReadQuery("SELECT 'x' AS b FROM DUAL WHERE 1=0");
    EXPECT_TRUE(m->QryRead.active());
    EXPECT_TRUE(m->QryRead.eof());
    EXPECT_EQ(m->QryRead.fieldDef(0).name, "b");
    EXPECT_THROW(m->OpenReadQuery("SELEC 1"), mysql::MySqlError);
}

TEST(DataModule, ExecuteScriptConnectsWhenNeededAndStopsAtTheFirstFailure) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    ScratchDatabase db(s);
    RecordingMessageSink sink;
    auto m = CreateDataModAcMySql(sink);
    useServer(*m, s);
    const std::string t = db.quoted() + ".";
    // The module is not connected yet, so the script has to open the connection. The semicolon in
    // 'a;b' must not split the first statement, and the third names a missing table, so the fourth
    // must not run.
    EXPECT_THROW(
        m->ExecuteScript("CREATE TABLE " + t + "a (v varchar(5) DEFAULT 'a;b');\r\n" +
                         "INSERT INTO " + t + "a () VALUES ();\r\n" + "INSERT INTO " + t +
                         "missing () VALUES ();\r\n" + "INSERT INTO " + t + "a () VALUES ();\r\n"),
        mysql::MySqlError);
    EXPECT_TRUE(m->TheSqlConnection.connected());
    // One row holding "a;b" shows that the insert before the failure was kept and the one after it
    // never ran; a count of 2 would mean the script went on. The fields are found although "V" and
    // "N" differ in case from the column names.
    m->OpenReadQuery("SELECT v, COUNT(*) AS n FROM " + t + "a GROUP BY v");
    EXPECT_EQ(m->QryRead.fieldByName("V").asText(), "a;b");
    EXPECT_EQ(m->QryRead.fieldByName("N").asInteger(), 1);
}

}  // namespace
