// The window's road into MySQL (the module's ConvertToServer, with its events and the review of
// the script) for a file with attachments: the table of the attachments is in the script the
// reviewer sees, counted and reported as a table of the copy, and its rows arrive.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {
namespace {

using test::RecordingMessageSink;
using test::ScratchDatabase;

TEST(ComplexColumnsThroughTheModule, TheirTablesAreReviewedCountedAndCopied) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(server);
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    m.SetHostName(server.host);
    m.SetPort(server.port);
    m.SetUserName(server.user);
    m.SetPassword(server.password);
    m.SetDatabaseName("");
    int tables = -1;
    std::vector<std::pair<std::string, std::int64_t>> begun;
    std::int64_t copied = 0;
    std::string reviewed;
    std::vector<std::string> notices;
    m.OnConvertBegin = [&](TDataModAbstract*, const std::string&, int n) { tables = n; };
    m.OnTableBegin = [&](TDataModAbstract*, const std::string& t, std::int64_t n, int number) {
        begun.emplace_back(t + " " + std::to_string(number), n);
    };
    m.OnRowCopied = [&](TDataModAbstract*, std::int64_t) { ++copied; };
    m.OnEditSql = [&](TDataModAbstract*, bool&) { reviewed = m.SqlScript; };
    m.OnNotice = [&](const std::string& text) { notices.push_back(text); };

    m.ConvertToServer(db.name(), (corpus / "ace/attachmentsV2016.accdb").string(), "InnoDB", false);

    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(begun, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"Table1 1", 3}, {"Table1_Attachments 2", 4}}));
    EXPECT_EQ(copied, 7);
    EXPECT_NE(reviewed.find("CREATE TABLE `Table1_Attachments`("), std::string::npos) << reviewed;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Table `Table1_Attachments` holds the attachments", 0), 0u)
        << notices[0];
    mysql::ReadOnlyQuery q(db.admin());
    q.setSql("SELECT GROUP_CONCAT(FileData ORDER BY FileData) FROM " + db.quoted() +
             ".`Table1_Attachments` WHERE ID = 3");
    q.open();
    EXPECT_EQ(q.field(0).asText(), "Attachment 1,Attachment 2,Attachment 3");
}

}  // namespace
}  // namespace velunder
