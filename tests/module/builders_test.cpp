// The Access file and catalogue operations, the table, column and index builders: files made
// here are read back through the engine and through mdbtools.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "RecordingMessageSink.h"
#include "ShellCommand.h"
#include "adox/AdoError.h"
#include "module/DataAccMySql.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;
using namespace adox;

// What the command printed, stderr included.
std::string run(const std::string& cmd) {
    // With error output mixed in, a complaining tool cannot pass for an empty answer, which
    // matters where mdb-tables is expected to print nothing.
    return test::runCommand(cmd + " 2>&1").out;
}

// Gives each test a module and a temporary directory named after the test, so files of different
// tests do not collide.
class BuildersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("velunder-builders-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left; a directory that does not exist is
        // not an error here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        module_ = std::make_unique<TDataModAcMySql>(sink_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    test::RecordingMessageSink sink_;
    std::unique_ptr<TDataModAcMySql> module_;
};

TEST_F(BuildersTest, EveryBuilderWritesItsTypeAndTheDefaultsItsRulesAllow) {
    auto& m = *module_;
    const std::string file = path("all.mdb");
    ASSERT_TRUE(m.CreateAccessFile(file));
    EXPECT_EQ(m.AccessConnectionString,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Jet OLEDB:Engine Type=5");
    TablePtr t;
    // The new table comes back in t. Columns and indexes are gathered on it first, and it joins
    // the catalogue with the Append further down.
    m.CreateAccessTable(m.Catalog, "All Kinds", t);
    ASSERT_TRUE(t);
    ColumnPtr c;
    m.AddCounterColumn(t, "id", 1, 1, c);
    m.AddTextColumn(t, "req_text", 30, "abc", false, true, true, c);
    // Nullable, with the next flag false: its default is dropped without an error, while the
    // required req_text above keeps "abc".
    m.AddTextColumn(t, "opt_text", 30, "ignored", true, false, true, c);
    m.AddTextColumn(t, "empty_default", 10, "", false, true, true, c);
    // For integers and floats the nullable column keeps its default and the required one loses it,
    // the reverse of what the date columns below do.
    m.AddIntegerColumn(t, "opt_int", adInteger, "7", true, c);
    m.AddIntegerColumn(t, "req_small", adSmallInt, "8", false, c);
    m.AddFloatColumn(t, "opt_double", adDouble, "1.5", true, 0, c);
    EXPECT_EQ(c->Precision(), 0);
    m.AddFloatColumn(t, "req_single", adSingle, "2.5", false, 0, c);
    // Precision 0 means none was given: the column object still reports 0 here, but the file read
    // back later says 18.
    m.AddDecimalColumn(t, "dec_default", adNumeric, "", 0, 0, true, c);
    EXPECT_EQ(c->Precision(), 0);
    EXPECT_EQ(c->NumericScale(), 0);
    m.AddDecimalColumn(t, "dec_10", adNumeric, "3.25", 10, 0, false, c);
    m.AddDecimalColumn(t, "dec_12_3", adNumeric, "4.125", 12, 3, true, c);
    m.AddDateColumn(t, "req_date", "2001-02-03 04:05:06", false, c);
    // A date without a time is completed to midnight. The zero date, the function call and the
    // empty string after it give no default, and the column is still added.
    m.AddDateColumn(t, "date_only", "2001-02-03", false, c);
    m.AddDateColumn(t, "zero_date", "0000-00-00 00:00:00", false, c);
    m.AddDateColumn(t, "not_a_date", "current_timestamp()", false, c);
    m.AddDateColumn(t, "empty_date", "", false, c);
    m.AddDateColumn(t, "opt_date", "2001-02-03 04:05:06", true, c);
    m.AddMemoColumn(t, "memo", true, true, true, c);
    m.AddBinaryColumn(t, "blob", false, c);
    EXPECT_TRUE(c->GetProperties().Item("Default").Value().isEmpty());

    // A failing builder leaves the table without its column.
    EXPECT_THROW(m.AddTextColumn(t, "REQ_TEXT", 5, "", true, true, true, c), AdoError);
    EXPECT_THROW(m.AddTextColumn(t, "too_long", 300, "", true, true, true, c), AdoError);
    EXPECT_EQ(t->GetColumns().Count(), 19);

    IndexPtr ix;
    m.AddIndex(t, "PRIMARY", "id", true, true, ix);
    m.AddIndex(t, "pair", "req_text", false, true, ix);
    m.AddIndex(t, "pair", "opt_int", true, false, ix);  // joins; the first call's flags stay
    // ix now refers to the joined index, so the second call added opt_int to "pair" instead of
    // making another index.
    EXPECT_EQ(ix->Columns().Count(), 2);
    EXPECT_FALSE(ix->PrimaryKey());
    EXPECT_TRUE(ix->Unique());
    m.AddIndex(t, "plain", "req_date", false, false, ix);
    // "PAIR" is not the index "pair" (exact comparison), and Jet refuses a second object whose
    // name differs only in case.
    EXPECT_THROW(m.AddIndex(t, "PAIR", "memo", false, false, ix), AdoError);
    EXPECT_THROW(m.AddIndex(t, "other", "missing", false, false, ix), AdoError);
    // PRIMARY, pair and plain: neither refused call left a half-built index behind.
    EXPECT_EQ(t->GetIndexes().Count(), 3);
    m.Catalog->GetTables().Append(t);
    m.CloseAccessFile();
    EXPECT_TRUE(sink_.messages.empty());

    // Read back through the layer.
    ASSERT_TRUE(m.OpenAccessFile(file, false));
    TablePtr back = m.Catalog->GetTables().Item("All Kinds");
    // Fetches a column's default from the reopened file; an empty value means that the column has
    // none.
    auto def = [&](const char* name) {
        return back->GetColumns().Item(name)->GetProperties().Item("Default").Value();
    };
    // Text defaults are stored as quoted expressions, so abc reads back with its quotes, and an
    // empty-string default is two quotes rather than no default.
    EXPECT_EQ(def("req_text").toText(), "\"abc\"");
    EXPECT_TRUE(def("opt_text").isEmpty());
    EXPECT_EQ(def("empty_default").toText(), "\"\"");
    EXPECT_EQ(def("opt_int").toText(), "7");
    EXPECT_TRUE(def("req_small").isEmpty());
    EXPECT_EQ(def("opt_double").toText(), "1.5");
    EXPECT_TRUE(def("req_single").isEmpty());
    EXPECT_EQ(def("dec_10").toText(), "3.25");
    EXPECT_EQ(def("req_date").toText(), "#2001-02-03 04:05:06#");
    EXPECT_EQ(def("date_only").toText(), "#2001-02-03 00:00:00#");
    for (const char* none : {"zero_date", "not_a_date", "empty_date", "opt_date", "memo", "blob"}) {
        EXPECT_TRUE(def(none).isEmpty()) << none;
    }
    EXPECT_EQ(back->GetColumns().Item("dec_default")->Precision(), 18);
    EXPECT_EQ(back->GetColumns().Item("dec_10")->Precision(), 10);
    EXPECT_EQ(back->GetColumns().Item("dec_12_3")->NumericScale(), 3);
    EXPECT_EQ(back->GetColumns().Item("req_single")->Type(), adSingle);
    EXPECT_EQ(back->GetColumns().Item("blob")->Type(), adLongVarBinary);
    EXPECT_TRUE(
        back->GetColumns().Item("id")->GetProperties().Item("AutoIncrement").Value().toBool());
    EXPECT_FALSE(
        back->GetColumns().Item("req_text")->GetProperties().Item("Nullable").Value().toBool());
    EXPECT_TRUE(
        back->GetColumns().Item("opt_text")->GetProperties().Item("Nullable").Value().toBool());
    ASSERT_EQ(back->GetIndexes().Count(), 3);
    IndexPtr pair = back->GetIndexes().Item("pair");
    // Key columns keep the order of the AddIndex calls, which decides how the index sorts.
    EXPECT_EQ(pair->Columns().Item(0)->Name(), "req_text");
    EXPECT_EQ(pair->Columns().Item(1)->Name(), "opt_int");
    EXPECT_TRUE(back->GetIndexes().Item("PRIMARY")->PrimaryKey());
    m.CloseAccessFile();

    // And through mdbtools.
    const std::string schema = run("mdb-schema '" + file + "'");
    EXPECT_NE(schema.find("[req_text]\t\t\tText (30) NOT NULL"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[dec_12_3]\t\t\tNumeric (12, 3)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[req_single]\t\t\tSingle NOT NULL"), std::string::npos) << schema;
    const std::string props = run("mdb-prop '" + file + "' 'All Kinds'");
    // The search text spans two lines, so the default has to follow directly under req_date and
    // not under some other column.
    EXPECT_NE(props.find("name: req_date\n\tDefaultValue: #2001-02-03 04:05:06#"),
              std::string::npos)
        << props;
}

TEST_F(BuildersTest, FileOperationsReportFailuresOnceWithTheirSuffix) {
    auto& m = *module_;
    EXPECT_FALSE(m.ConnectToServer("", ""));
    ASSERT_EQ(sink_.messages.size(), 1u);
    EXPECT_NE(sink_.messages[0].find(" While ConnectToServer."), std::string::npos);
    // The last match must start exactly one suffix length before the end, which proves that the
    // message ends with the suffix.
    EXPECT_EQ(sink_.messages[0].rfind(" While ConnectToServer."),
              sink_.messages[0].size() - std::string(" While ConnectToServer.").size());

    EXPECT_FALSE(m.OpenAccessFile(path("missing.mdb"), false));
    // The sink is never cleared in this test, so the running count shows that each failed
    // operation adds exactly one message.
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_EQ(sink_.messages[1].rfind("EOleException--", 0), 0u) << sink_.messages[1];
    EXPECT_FALSE(m.ADOConnection1->Connected());
    // The string is set even though opening failed, and it lacks the engine type part that
    // CreateAccessFile adds.
    EXPECT_EQ(m.AccessConnectionString,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path("missing.mdb"));

    // Creating over an old file replaces it; a folder of that name is refused and kept.
    m.EngineType = 4;
    ASSERT_TRUE(m.CreateAccessFile(path("old.mdb")));
    EXPECT_TRUE(m.AccessConnectionString.ends_with(";Jet OLEDB:Engine Type=4"));
    TablePtr t;
    ColumnPtr c;
    // This table marks the first file: had the second CreateAccessFile reused that file,
    // mdb-tables would still list "gone".
    m.CreateAccessTable(m.Catalog, "gone", t);
    m.AddMemoColumn(t, "m", true, true, true, c);
    m.Catalog->GetTables().Append(t);
    m.CloseAccessFile();
    ASSERT_TRUE(m.CreateAccessFile(path("old.mdb")));
    m.CloseAccessFile();
    EXPECT_EQ(run("mdb-tables -1 '" + path("old.mdb") + "'"), "");
    EXPECT_NE(run("mdb-ver '" + path("old.mdb") + "'").find("JET3"), std::string::npos);

    fs::create_directories(dir_ / "folder.mdb");
    EXPECT_FALSE(m.CreateAccessFile(path("folder.mdb")));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.mdb"));
    EXPECT_EQ(sink_.messages.size(), 3u);
    m.CloseAccessFile();  // nothing open: nothing visible happens
    EXPECT_EQ(sink_.messages.size(), 3u);
}

}  // namespace
}  // namespace velunder
