// The texts of the export: column definitions, key clauses, CREATE TABLE statements and the head
// of the script, from ADOX objects built in memory and from a file made through the catalogue.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RecordingMessageSink.h"
#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "module/DataAccMySql.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;
using namespace adox;

// A column as the provider reports it: properties bound, with the three the export reads.
ColumnPtr column(const std::string& name, int type, Variant nullable, Variant autoIncrement,
                 Variant def, int size = 0) {
    // The provider is bound before the rest, since a column without one has no properties and the
    // three Item calls below would have nothing to set.
    auto c = std::make_shared<Column>();
    c->bindProvider();
    c->SetName(name);
    c->SetType(type);
    c->SetDefinedSize(size);
    // The variants are stored as given, so a case can tell a property without a value from one
    // that is null: a Default of Empty{} adds nothing to the text, while Variant::null() adds
    // "default NULL".
    c->GetProperties().Item("Nullable").SetValue(nullable);
    c->GetProperties().Item("AutoIncrement").SetValue(autoIncrement);
    c->GetProperties().Item("Default").SetValue(def);
    return c;
}

// One row of the table below: a label for the failure trace, the column to write, and the exact
// text expected, blanks included.
struct ColumnCase {
    const char* what;
    ColumnPtr col;
    std::string expected;
};

// The expected texts read as pieces that bring their own blanks, which is why they look uneven.
// "integer " followed by " not NULL " and " auto_increment" gives the two double blanks of the
// counter, and a plain type ends in a blank. The currency type has no blank after it, so its
// default follows the bracket directly. Tidying the blanks in the module breaks these comparisons.
TEST(ColumnDefinition, TextsAsGiven) {
    auto dec = column("d", adNumeric, true, false, Empty{});
    dec->SetPrecision(18);
    dec->SetNumericScale(2);
    // The column reports precision 19, yet the expected type is Decimal (20, 4): currency has a
    // fixed text of its own, while the adNumeric column above takes its 18 and 2 from the column.
    auto cur = column("c", adCurrency, true, false, Variant("0"));
    cur->SetPrecision(19);
    cur->SetNumericScale(4);
    // Three counter rows show how nullability and counting meet: a counter reported as nullable
    // still gets "not NULL", but one whose Nullable is Empty{} gets neither word, only
    // auto_increment.
    const std::vector<ColumnCase> cases = {
        {"blank in name", column("Total Price", adInteger, true, false, Empty{}),
         "  `Total Price` integer "},
        {"nullable text, no default", column("t", adVarWChar, true, false, Empty{}, 50),
         "  `t` varchar(50) "},
        {"not null text with default", column("t", adVarWChar, false, false, Variant("abc"), 50),
         "  `t` varchar(50)  not NULL default 'abc'"},
        {"quote in default", column("t", adVarWChar, true, false, Variant("O'Neil"), 50),
         "  `t` varchar(50) default 'O''Neil'"},
        {"backslash in default", column("t", adVarWChar, true, false, Variant("C:\\temp"), 50),
         "  `t` varchar(50) default 'C:\\\\temp'"},
        {"backtick in name", column("a`b", adInteger, true, false, Empty{}), "  `a``b` integer "},
        {"null default", column("n", adInteger, false, false, Variant::null()),
         "  `n` integer  not NULL default NULL"},
        {"counter", column("ID", adInteger, false, true, Empty{}),
         "  `ID` integer  not NULL  auto_increment"},
        {"counter said nullable", column("ID", adInteger, true, true, Empty{}),
         "  `ID` integer  not NULL  auto_increment"},
        {"counter, nullability empty", column("ID", adInteger, Empty{}, true, Empty{}),
         "  `ID` integer  auto_increment"},
        {"decimal", dec, "  `d` Decimal (18,2) "},
        {"currency", cur, "  `c` Decimal (20, 4)default '0'"},
        {"yes/no", column("b", adBoolean, false, false, Empty{}), "  `b` tinyint  not NULL "},
        {"byte", column("b", adUnsignedTinyInt, true, false, Empty{}), "  `b` tinyint unsigned "},
        {"memo", column("m", adLongVarWChar, true, false, Empty{}), "  `m` text "},
        {"ole", column("o", adLongVarBinary, true, false, Empty{}), "  `o` mediumblob "},
        {"binary", column("o", adVarBinary, true, false, Empty{}, 10), "  `o` mediumblob "},
        {"single", column("f", adSingle, true, false, Empty{}), "  `f` float "},
        {"double", column("f", adDouble, true, false, Empty{}), "  `f` Double "},
        {"date", column("w", adDate, true, false, Empty{}), "  `w` datetime "},
        {"replication id", column("g", adGUID, true, false, Empty{}), "  `g` char(38) "},
        {"timestamp", column("x", adDBTimeStamp, true, false, Empty{}), "  `x` datetime "},
        // What Access reports as a default expression becomes its MySQL value.
        {"Access string literal", column("t", adVarWChar, true, false, Variant("\"a\"\"b\""), 9),
         "  `t` varchar(9) default 'a\"b'"},
        {"Yes", column("b", adBoolean, false, false, Variant("Yes")),
         "  `b` tinyint  not NULL default '1'"},
        {"False", column("b", adBoolean, false, false, Variant("False")),
         "  `b` tinyint  not NULL default '0'"},
        {"date literal", column("w", adDate, true, false, Variant("#12/31/1999 1:30:00 PM#")),
         "  `w` datetime default '1999-12-31 13:30:00'"},
        {"Now()", column("w", adDate, true, false, Variant("Now()")),
         "  `w` datetime default CURRENT_TIMESTAMP"},
        {"number", column("n", adInteger, true, false, Variant("-12.5")),
         "  `n` integer default '-12.5'"},
        {"expression left out", column("w", adDate, true, false, Variant("Date()")),
         "  `w` datetime "},
        {"GenGUID() left out", column("g", adGUID, true, false, Variant("GenGUID()")),
         "  `g` char(38) "},
        {"word on a number column left out", column("n", adInteger, true, false, Variant("abc")),
         "  `n` integer "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessageSink sink;
        // A new module for each case, because AppendColumnDefinition adds to CreateTableText and
        // the text of the case before would otherwise stand in front.
        TDataModAcMySql m(sink);
        m.AppendColumnDefinition(c.col);
        EXPECT_EQ(m.CreateTableText, c.expected);
    }
}

TEST(ColumnDefinition, MissingPropertyPropagatesWithThePiecesSoFar) {
    test::RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    auto c = std::make_shared<Column>();  // no provider: no properties at all
    c->SetName("x");
    c->SetType(adInteger);
    // Name and type come from the column itself and are already written when the first property is
    // looked up. The error leaves them in place, so the text ends after "integer " and nothing is
    // rolled back.
    EXPECT_ANY_THROW(m.AppendColumnDefinition(c));
    EXPECT_EQ(m.CreateTableText, "  `x` integer ");
}

IndexPtr index(const std::string& name, bool primary, bool unique,
               const std::vector<std::string>& cols) {
    // These indexes belong to no table or catalogue; the key clause needs just the name, the two
    // flags and the column names.
    auto i = std::make_shared<Index>();
    i->SetName(name);
    i->SetPrimaryKey(primary);
    i->SetUnique(unique);
    for (const auto& c : cols) {
        i->Columns().Append(c);
    }
    return i;
}

// The primary flag outranks the unique one: the first case sets both and gets PRIMARY KEY without
// the index's own name. An index without columns still yields its brackets, and backticks are
// doubled in the key name and the column name alike.
TEST(KeyClause, TextsAsGiven) {
    struct Case {
        IndexPtr index;
        std::string expected;
    } cases[] = {
        {index("PrimaryKey", true, true, {"ID"}), "PRIMARY KEY (`ID`)"},
        {index("Code", false, true, {"A", "B", "C"}), "UNIQUE KEY `Code` (`A`, `B`, `C`)"},
        {index("by name", false, false, {"Last Name"}), "KEY `by name` (`Last Name`)"},
        {index("x`y", false, false, {"a`b"}), "KEY `x``y` (`a``b`)"},
        {index("empty", false, false, {}), "KEY `empty` ()"},
    };
    for (const auto& c : cases) {
        test::RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        m.AppendKeyClause(c.index);
        EXPECT_EQ(m.CreateTableText, c.expected);
    }
}

class CreateTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory carries the name of the running test, so the tests of this fixture do not
        // share a file. It is emptied first in case an aborted run left something behind.
        dir_ = fs::temp_directory_path() /
               ("velunder-a2m-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "t.mdb").string();
        auto cat = std::make_shared<Catalog>();
        cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_ +
                    ";Jet OLEDB:Engine Type=5");
        // The two tables differ only in their indexes, so differences between their statements
        // beyond name and engine come from the keys.
        addTable(cat, "Plain Table", false);
        addTable(cat, "Keyed", true);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void addTable(const CatalogPtr& cat, const std::string& name, bool keyed) {
        auto t = std::make_shared<Table>();
        t->SetParentCatalog(cat);
        t->SetName(name);
        auto id = std::make_shared<Column>();
        // The parent catalogue has to be set before the properties are used: ADOX offers provider
        // properties such as AutoIncrement on a new column only once it knows the provider.
        id->SetParentCatalog(cat);
        id->SetName("ID");
        id->SetType(adInteger);
        id->GetProperties().Item("AutoIncrement").SetValue(true);
        t->GetColumns().Append(id);
        auto when = std::make_shared<Column>();
        when->SetParentCatalog(cat);
        when->SetName("When");
        when->SetType(adDate);
        when->GetProperties().Item("Nullable").SetValue(true);
        // Date() is an expression the export cannot carry over, so both tables give rise to a
        // remark about this column.
        when->GetProperties().Item("Default").SetValue("Date()");
        t->GetColumns().Append(when);
        if (keyed) {
            auto pk = std::make_shared<Index>();
            pk->SetName("PrimaryKey");
            pk->SetPrimaryKey(true);
            pk->SetUnique(true);
            pk->Columns().Append("ID", adInteger);
            t->GetIndexes().Append(pk);
            auto w = std::make_shared<Index>();
            w->SetName("When");
            w->Columns().Append("When", adDate);
            t->GetIndexes().Append(w);
        }
        cat->GetTables().Append(t);
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(CreateTableTest, StatementsScriptAndNotes) {
    test::RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    std::vector<std::string> notices;
    m.OnNotice = [&](const std::string& t) { notices.push_back(t); };
    ASSERT_TRUE(m.OpenAccessFile(file_, false));
    // Text put here beforehand must survive, which shows that building a statement appends to the
    // script, whereas CreateTableText starts again with each table.
    m.SqlScript = "head\r\n";
    ASSERT_TRUE(m.BuildCreateTableSql("Plain Table", "MyISAM"));
    EXPECT_EQ(m.CreateTableText,
              "CREATE TABLE `Plain Table`(\r\n"
              "  `ID` integer  not NULL  auto_increment,\r\n"
              "  `When` datetime ,\r\n"
              "KEY `ID` (`ID`)\r\n"
              ") ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;");
    ASSERT_TRUE(m.BuildCreateTableSql("Keyed", "InnoDB"));
    const std::string keyed =
        "CREATE TABLE `Keyed`(\r\n"
        "  `ID` integer  not NULL  auto_increment,\r\n"
        "  `When` datetime ,\r\n"
        "PRIMARY KEY (`ID`),\r\n"
        "KEY `When` (`When`)\r\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;";
    EXPECT_EQ(m.CreateTableText, keyed);
    const std::string note =
        "Table `Plain Table`, column `When`: the Access default Date() has no MySQL "
        "equivalent and was left out";
    // The length adds up the expected beginning: 6 characters for "head" and its line end, 3 for
    // "-- ", the note itself, and 2 for the closing line end. The remark thus stands in the script
    // as a comment ahead of the statement it concerns.
    EXPECT_EQ(m.SqlScript.substr(0, 6 + 3 + note.size() + 2), "head\r\n-- " + note + "\r\n");
    // In the script a statement is followed by an empty line, which CreateTableText does not
    // contain.
    EXPECT_NE(m.SqlScript.find(keyed + "\r\n\r\n"), std::string::npos);
    // A counter no index starts with gets a key of its own, as MySQL numbers no other column.
    ASSERT_EQ(notices.size(), 3u);
    // Two of the three notices concern Plain Table and are checked by their text, in the order
    // column default, then added key. The third is only counted; Keyed has the same Date() default
    // but an index on its counter.
    EXPECT_EQ(notices[0], note);
    EXPECT_EQ(notices[1],
              "Table `Plain Table`, counter column `ID` has no index in the file; MySQL numbers a "
              "column only when a key starts with it, so the key `ID` is added");
    // Remarks go to OnNotice and the script, not to the message sink, which stays empty as long as
    // nothing fails.
    EXPECT_TRUE(sink.messages.empty());

    // A table the catalogue does not hold is not caught here.
    EXPECT_ANY_THROW(m.BuildCreateTableSql("nowhere", "MyISAM"));
    m.CloseAccessFile();
}

TEST_F(CreateTableTest, CancelledReviewRunsNothingAndKeepsNoOldStatements) {
    test::RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    m.TheSqlConnection.setHostName("invalid.invalid");  // any server contact would fail
    std::vector<std::string> events;
    // The handlers write into one list, so the test checks their order as well as their arguments.
    // The number passed at the beginning is 2, matching the two tables of the file.
    m.OnConvertBegin = [&](TDataModAbstract*, const std::string& db, int n) {
        events.push_back("begin " + db + " " + std::to_string(n));
    };
    m.OnEditSql = [&](TDataModAbstract*, bool& proceed) {
        events.push_back("edit");
        proceed = false;
    };
    m.OnConvertEnd = [&](TDataModAbstract*) { events.push_back("end"); };
    // A statement from an earlier run must not reach the new script, so the export has to replace
    // this text and not append to it.
    m.SqlScript = "old statement;";
    ASSERT_TRUE(m.OpenAccessFile(file_, false));
    EXPECT_FALSE(m.ExportAccessToServer("new`db", "MyISAM", false));
    m.CloseAccessFile();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the script begins with these two lines. The backtick in the database name is doubled here,
    // while the event below receives the name as it was passed.
    EXPECT_EQ(m.SqlScript.rfind(
                  "CREATE DATABASE IF NOT EXISTS `new``db` DEFAULT CHARACTER SET utf8mb4;\r\n"
                  "USE `new``db`;\r\n",
                  0),
              0u);
    EXPECT_EQ(m.SqlScript.find("old statement"), std::string::npos);
    // A cancelled export still reports its end, so a caller that opened something at the beginning
    // gets the chance to close it.
    EXPECT_EQ(events, (std::vector<std::string>{"begin new`db 2", "edit", "end"}));
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace velunder
