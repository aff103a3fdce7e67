// Tables that pass a limit of the server only because text takes up to four bytes a character in
// utf8mb4 (MyISAM's 1,000 bytes for a key, InnoDB's 3,072 bytes for a key and its strict check of
// a row against 8,126 bytes, 65,535 bytes for any row) load into both table types with every
// value, the script saying what it changed; tables just inside the limits are left as they are;
// a table that no change gets round is refused before anything runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "adox/Recordset.h"
#include "module/DataAccMySql.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;
using namespace adox;

struct Key {
    std::string name;
    bool primary = false;
    bool unique = false;
    std::vector<std::string> columns;
};

// A table of text columns (and Long ones, size 0), its keys, and rows of values as text.
struct TableCase {
    std::string name;
    std::vector<std::pair<std::string, int>> columns;  // name, text size (0: Long)
    std::vector<Key> keys;
    std::vector<std::vector<std::string>> rows;
};

// `n` text columns c1..cn of `size` characters.
std::vector<std::pair<std::string, int>> texts(int n, int size) {
    std::vector<std::pair<std::string, int>> cols;
    for (int i = 1; i <= n; ++i) {
        cols.emplace_back("c" + std::to_string(i), size);
    }
    return cols;
}

// `n` values of `chars` characters, each starting with the row's mark.
std::vector<std::string> filled(int n, const std::string& mark, const std::string& chars) {
    std::vector<std::string> row;
    for (int i = 0; i < n; ++i) {
        row.push_back(mark + chars);
    }
    return row;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

void makeFile(const std::string& file, const std::vector<TableCase>& tables) {
    auto cat = std::make_shared<Catalog>();
    cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                ";Jet OLEDB:Engine Type=5");
    for (const TableCase& s : tables) {
        auto t = std::make_shared<Table>();
        t->SetParentCatalog(cat);
        t->SetName(s.name);
        for (const auto& [name, size] : s.columns) {
            auto c = std::make_shared<Column>();
            c->SetParentCatalog(cat);
            c->SetName(name);
            c->SetType(size ? adVarWChar : adInteger);
            c->SetDefinedSize(size);
            c->GetProperties().Item("Nullable").SetValue(true);
            if (size) {
                c->GetProperties().Item("Jet OLEDB:Compressed UNICODE Strings").SetValue(true);
            }
            t->GetColumns().Append(c);
        }
        for (const Key& k : s.keys) {
            auto i = std::make_shared<Index>();
            i->SetName(k.name);
            i->SetPrimaryKey(k.primary);
            i->SetUnique(k.unique);
            for (const auto& c : k.columns) {
                i->Columns().Append(c);
            }
            t->GetIndexes().Append(i);
        }
        cat->GetTables().Append(t);
        Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        rs.SetTableName(s.name);
        rs.Open();
        for (const auto& row : s.rows) {
            rs.Append();
            for (size_t i = 0; i < row.size(); ++i) {
                if (s.columns[i].second) {
                    rs.Fields(static_cast<int>(i)).SetValue(row[i]);
                } else {
                    rs.Fields(static_cast<int>(i)).SetValue(int32_t{std::stoi(row[i])});
                }
            }
            rs.Post();
        }
        rs.Close();
    }
}

// The rows of a table on the server, in the order of its first column, values as text.
std::vector<std::vector<std::string>> serverRows(mysql::Connection& c, const std::string& db,
                                                 const TableCase& s) {
    std::string list;
    for (const auto& col : s.columns) {
        list += (list.empty() ? "" : ", ") + mysql::quoteIdentifier(col.first);
    }
    mysql::ReadOnlyQuery q(c);
    q.setSql("SELECT " + list + " FROM " + mysql::quoteIdentifier(db) + "." +
             mysql::quoteIdentifier(s.name) + " ORDER BY 1");
    q.open();
    std::vector<std::vector<std::string>> rows;
    for (; !q.eof(); q.next()) {
        std::vector<std::string> row;
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            row.push_back(q.field(i).asText());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Column name: "charset type" as the server declares it.
std::map<std::string, std::string> declared(mysql::Connection& c, const std::string& db,
                                            const std::string& table) {
    mysql::ReadOnlyQuery q(c);
    q.setSql(
        "SELECT COLUMN_NAME, CONCAT(COALESCE(CHARACTER_SET_NAME, ''), ' ', COLUMN_TYPE) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        mysql::quoteString(db) + " AND TABLE_NAME = " + mysql::quoteString(table));
    q.open();
    std::map<std::string, std::string> out;
    for (; !q.eof(); q.next()) {
        out[q.field(0).asText()] = q.field(1).asText();
    }
    return out;
}

class ServerLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velunder-limits-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void connect(TDataModAcMySql& m, const test::ServerSettings& s) {
        m.SetHostName(s.host);
        m.SetPort(s.port);
        m.SetUserName(s.user);
        m.SetPassword(s.password);
        m.SetDatabaseName("");
    }

    fs::path dir_;
};

TEST_F(ServerLimits, TablesPastALimitInUtf8mb4LoadWithEveryValueAndTheScriptSaysWhy) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // Characters of MySQL's latin1 (code page 1252), of utf8mb3 but not latin1, of utf8mb4 alone.
    const std::string latin = "Grüße àéîõ ÿ € „Œ“ ™";
    const std::string wide = "日本語 Ωμέγα";
    const std::string astral = "𝄞😀";  // Access sorts none of them: never in a key here
    const std::vector<TableCase> tables = {
        // 41 Text(50): 8,241 bytes in utf8mb4, past InnoDB's strict check; 40 stay inside it.
        {"wide41", texts(41, 50), {}, {filled(41, "1", repeat("é", 49)), filled(41, "2", wide)}},
        {"wide40", texts(40, 50), {}, {filled(40, "1", repeat("é", 49))}},
        // A primary key over Text(251) is 1,004 bytes: past MyISAM's 1,000; Text(250) is not.
        {"pk251",
         {{"k", 251}, {"v", 10}},
         {{"PrimaryKey", true, true, {"k"}}},
         {{"1" + wide + repeat("x", 240), "a"}, {"2" + latin, "b"}}},
        {"pk250", {{"k", 250}}, {{"PrimaryKey", true, true, {"k"}}}, {{"1" + wide}}},
        // A unique key over two Text(255) holding latin1 characters only: 510 bytes in latin1.
        {"pair",
         {{"a", 255}, {"b", 255}},
         {{"ab", false, true, {"a", "b"}}},
         {{"1" + latin, repeat("ÿ", 255)}, {"2" + latin, "y"}}},
        // A unique key over four Text(200), 3,200 bytes: past InnoDB's 3,072 too.
        {"four",
         {{"a", 200}, {"b", 200}, {"c", 200}, {"d", 200}},
         {{"abcd", false, true, {"a", "b", "c", "d"}}},
         {{"1" + latin, latin, latin, latin}}},
        // A plain key over Text(255) and a Long: indexed over a prefix, the values whole.
        {"plain",
         {{"n", 0}, {"t", 255}},
         {{"by t", false, false, {"t", "n"}}},
         {{"1", wide + repeat("z", 246)}, {"2", latin}}},
        // 70 Text(255): 71,549 bytes in utf8mb4, past the 65,535 of any row; 64 stay inside.
        {"many", texts(70, 255), {}, {filled(70, "1", "ab€"), filled(70, "2", astral)}},
        {"many64", texts(64, 255), {}, {filled(64, "1", "x")}},
    };
    const std::string file = (dir_ / "limits.mdb").string();
    makeFile(file, tables);

    for (const char* type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        const bool myIsam = std::string(type) == "MyISAM";
        test::ScratchDatabase db(server);
        test::RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        std::vector<std::string> notices;
        m.OnNotice = [&](const std::string& t) { notices.push_back(t); };
        m.ConvertToServer(db.name(), file, type, false);
        ASSERT_EQ(sink.messages, std::vector<std::string>{});
        for (const TableCase& s : tables) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(serverRows(db.admin(), db.name(), s), s.rows);
        }

        // Each change is said in the script, before its statement, and only where needed.
        auto said = [&](const std::string& table, const std::string& what) {
            const std::string head = "-- Table `" + table + "`, " + what;
            const auto at = m.SqlScript.find(head);
            return at != std::string::npos &&
                   m.SqlScript.find("CREATE TABLE `" + table + "`", at) != std::string::npos;
        };
        EXPECT_EQ(said("wide41", "InnoDB's strict check is relaxed"), !myIsam);
        EXPECT_EQ(m.SqlScript.find("SET SESSION innodb_strict_mode = OFF;\r\nCREATE TABLE "
                                   "`wide41`") != std::string::npos,
                  !myIsam);
        EXPECT_EQ(said("pk251", "column `k` is utf8mb3, not utf8mb4: the primary key"), myIsam);
        EXPECT_EQ(said("pair", "column `a` is latin1"), myIsam);
        EXPECT_EQ(said("pair", "column `b` is latin1"), myIsam);
        EXPECT_TRUE(said("four", "column `a` is "));
        EXPECT_EQ(said("plain", "key `by t` indexes the first 249 characters of `t`"), myIsam);
        EXPECT_TRUE(said("many", "columns `c1`, `c2`, `c3`, `c4`, `c5`, `c6` are text"));
        for (const char* inside : {"wide40", "pk250", "many64"}) {
            EXPECT_EQ(m.SqlScript.find(std::string("-- Table `") + inside), std::string::npos)
                << inside;
        }
        EXPECT_EQ(m.SqlScript.find("-- Table `many`, columns `c1`, `c2`, `c3`, `c4`, `c5`, `c6`, "
                                   "`c7`"),
                  std::string::npos);
        EXPECT_EQ(notices.size(), myIsam ? 9u : 3u);

        auto pk = declared(db.admin(), db.name(), "pk251");
        EXPECT_EQ(pk["k"], myIsam ? "utf8mb3 varchar(251)" : "utf8mb4 varchar(251)");
        auto pair = declared(db.admin(), db.name(), "pair");
        EXPECT_EQ(pair["a"], myIsam ? "latin1 varchar(255)" : "utf8mb4 varchar(255)");
        auto four = declared(db.admin(), db.name(), "four");
        EXPECT_EQ(four["a"], myIsam ? "latin1 varchar(200)" : "utf8mb3 varchar(200)");
        EXPECT_EQ(four["d"], myIsam ? "latin1 varchar(200)" : "utf8mb4 varchar(200)");
        auto many = declared(db.admin(), db.name(), "many");
        EXPECT_EQ(many["c6"], "utf8mb4 text");
        EXPECT_EQ(many["c7"], "utf8mb4 varchar(255)");
    }
}

// A key too long for MyISAM even in the narrowest character set its values allow (Greek text:
// utf8mb3, 1,065 bytes): the table is refused, naming column and
// limit, and nothing of the script runs, not even the tables before it. InnoDB takes the same
// file as it is.
TEST_F(ServerLimits, ATableNoChangeFitsIsRefusedBeforeAnythingRuns) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    const std::string file = (dir_ / "refused.mdb").string();
    makeFile(file, {{"first", {{"x", 10}}, {}, {{"a"}}},
                    {"keyed",
                     {{"k", 255}, {"l", 100}},
                     {{"PrimaryKey", true, true, {"k", "l"}}},
                     {{"Ωμέγα", "α"}}}});
    for (const char* type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        test::ScratchDatabase db(server);
        test::RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        int reviews = 0, ends = 0;
        m.OnEditSql = [&](TDataModAbstract*, bool&) { ++reviews; };
        m.OnConvertEnd = [&](TDataModAbstract*) { ++ends; };
        m.ConvertToServer(db.name(), file, type, false);
        EXPECT_EQ(ends, 1);
        mysql::ReadOnlyQuery q(db.admin());
        q.setSql("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                 mysql::quoteString(db.name()));
        q.open();
        if (std::string(type) == "MyISAM") {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0],
                      "Exception--column `k`: the primary key would take 1420 bytes in utf8mb4, "
                      "more than the 1000 bytes a MyISAM key may hold, and its values have "
                      "characters that no narrower character set than utf8mb3 holds while "
                      "creating fields for keyed");
            EXPECT_EQ(reviews, 0);
            EXPECT_EQ(q.field(0).asInteger(), 0);
        } else {
            EXPECT_EQ(sink.messages, std::vector<std::string>{});
            EXPECT_EQ(reviews, 1);
            EXPECT_EQ(q.field(0).asInteger(), 2);
        }
    }
}

}  // namespace
}  // namespace velunder
