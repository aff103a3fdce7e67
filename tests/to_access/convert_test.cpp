// Whole databases of the test server converted into Access files, read back by the independent
// readers (mdbtools' mdb-json and npm mdb-reader), with the events and failure cases of the
// conversion.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

#include "Hex.h"
#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::shellQuote;

// What the command printed, stderr included.
std::string run(const std::string& cmd) {
    // The exit status is dropped, so a failing command shows only through its text. The
    // redirection is appended at the end and therefore applies to the last command of a chain.
    return test::runCommand(cmd + " 2>&1").out;
}

// Blank lines are skipped and a last line without a newline still counts: end is then npos, and
// substr takes all that remains. Text that is not JSON makes json::parse throw, which fails the
// test.
std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (!line.empty())
            rows.push_back(json::parse(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return rows;
}

std::vector<json> mdbJson(const std::string& file, const std::string& table) {
    // Its warnings (a Large Number it cannot show) go to stderr, away from the rows.
    return jsonLines(run("(mdb-json -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " +
                         shellQuote(file) + " " + shellQuote(table) + " 2>/dev/null)"));
}

// The command changes folder first, so `file` has to be an absolute path. Errors from node land in
// the same text and make jsonLines throw instead of passing as an empty result.
std::vector<json> mdbReader(const std::string& file, const std::string& table) {
    return jsonLines(run("cd " VELUNDER_ORACLE_DIR " && TZ=UTC node mdb-reader-dump.mjs " +
                         shellQuote(file) + " " + shellQuote(table)));
}

// Three bytes make 24 bits, cut into four groups of six. The casts to uint8_t keep bytes above
// 0x7F from being sign-extended into the other groups.
std::string base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for strings shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += k[(v >> s) & 63];
    }
    // One or two bytes are left over. For "M" (0x4D) the groups are 19 and 16, giving "TQ=="; with
    // two bytes the third group is a digit too, and only one '=' follows.
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= uint8_t(bytes[i + 1]) << 8;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A MySQL hexadecimal literal of the bytes.
std::string hex(const std::string& bytes) {
    return "X'" + test::toHex(bytes) + "'";
}

// What the module's callbacks reported. tables starts at -1 so that a conversion announcing 0
// tables differs from one that never announced any. Tests assign a fresh Events before a run whose
// counts they check, since the numbers add up otherwise.
struct Events {
    int begins = 0, ends = 0;
    int tables = -1;
    std::vector<std::pair<std::string, int64_t>> tableBegins;
    std::vector<int64_t> rows;
};

// Gives each test a connected module, a folder of its own and a record of messages and events.
// sink_ is declared before module_, so it is destroyed after the module that was given it.
class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The macro may skip or fail, which leaves SetUp at once; googletest then does not run the
        // test body, so module_ is not used while it is still null.
        VELUNDER_REQUIRE_TEST_SERVER(s);
        server_ = s;
        // The process id and the test's name keep parallel runs and other tests out of this
        // folder. What an earlier process with the same id left behind is removed first, because
        // one test expects the folder to be empty.
        dir_ = fs::temp_directory_path() /
               (std::string("velunder-convert-") + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        module_ = CreateDataModAcMySql(sink_);
        module_->SetHostName(s.host);
        module_->SetPort(s.port);
        module_->SetUserName(s.user);
        module_->SetPassword(s.password);
        ASSERT_TRUE(module_->Connect());
        // The callbacks capture the fixture and write to the member events_, so assigning a new
        // Events between runs resets the counts without setting the callbacks again.
        module_->OnConvertBegin = [this](TDataModAbstract*, const std::string&, int n) {
            ++events_.begins;
            events_.tables = n;
        };
        module_->OnTableBegin = [this](TDataModAbstract*, const std::string& t, int64_t rows, int) {
            events_.tableBegins.emplace_back(t, rows);
        };
        module_->OnRowCopied = [this](TDataModAbstract*, int64_t row) {
            events_.rows.push_back(row);
        };
        module_->OnConvertEnd = [this](TDataModAbstract*) { ++events_.ends; };
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& f) const { return (dir_ / f).string(); }
    // What a conversion that did not finish says when no file had the name.
    std::string notMade(const std::string& f) const {
        return "The copy into \"" + path(f) + "\" did not finish, so no file was made.";
    }

    test::ServerSettings server_;
    fs::path dir_;
    test::RecordingMessageSink sink_;
    std::unique_ptr<TDataModAcMySql> module_;
    Events events_;
};

TEST_F(ConvertTest, EveryTypeAndNameArrivesIntactInEveryAccessVersion) {
    // The tag puts a space, a backtick, a semicolon and a non-ASCII letter into the database name,
    // so the conversion works only if the name is quoted wherever it enters SQL.
    test::ScratchDatabase db(server_, " shop-`;é");
    auto& a = db.admin();
    a.execute("USE " + db.quoted());
    a.execute(
        "CREATE TABLE `all types` (`id` int NOT NULL AUTO_INCREMENT, `ti` tinyint(1), "
        "`si` smallint NOT NULL DEFAULT 5, `mi` mediumint, `i` int, `bi` bigint, "
        "`bu` bigint unsigned, `f` float, `d` double, `dec` decimal(12,3), `dt` datetime, "
        "`da` date, `ts` timestamp NULL DEFAULT NULL, `tm` time, `y` year, `c` char(10), "
        "`vc` varchar(40), `tb` tinyblob, `b` blob, `mb` mediumblob, `lb` longblob, "
        "`tt` tinytext, `t` text, `mt` mediumtext, `lt` longtext, "
        "PRIMARY KEY (`id`), UNIQUE KEY `vc u` (`vc`), KEY `two` (`si`,`dt`)) "
        "DEFAULT CHARSET=utf8mb4");
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The bytes
    // include zeros and values above 0x7F, which text handling would damage.
    std::mt19937 rng(7);
    auto bytes = [&](size_t n) {
        std::string s(n, '\0');
        for (auto& c : s)
            c = static_cast<char>(rng());
        return s;
    };
    // Each length fits its column: 200 is under the 255 bytes of a tinyblob, while 70000 is more
    // than the 65535 a blob can hold and so really needs the longblob.
    const std::string tb = bytes(200), b = bytes(3000), mb = bytes(9000), lb = bytes(70000);
    // About 45,000 bytes with line breaks and characters of two and three bytes, so a piece cut in
    // the middle of a character would show in the comparison.
    const std::string longText = [] {
        std::string s;
        for (int i = 0; i < 2000; ++i)
            s += "Zeile " + std::to_string(i) + " Grüße ✓\n";
        return s;
    }();
    // The integers from si to bu sit at a limit of their types, where a narrower Access type would
    // overflow. 1.5 has an exact binary form, so the float column can be compared without
    // rounding.
    a.execute(
        "INSERT INTO `all types` VALUES (1, 1, -32768, 8388607, -2147483648, "
        "9223372036854775807, 18446744073709551615, 1.5, 2.718281828459045, "
        "-123456789.125, '2001-02-03 04:05:06', '1999-12-31', '2020-06-07 08:09:10', "
        "'13:14:15', 2024, 'ab𝄞', 'Grüße 日本', " +
        hex(tb) + ", " + hex(b) + ", " + hex(mb) + ", " + hex(lb) +
        ", 't', 'short', 'Ελληνικά', '" + longText + "')");
    // Gives just the key and `si`; the other columns become NULL. The explicit 0 differs from the
    // column's default of 5, so a default put in place of the value would be noticed.
    a.execute("INSERT INTO `all types` (`id`, `si`) VALUES (2, 0)");
    // Reserved words as table and column names, a quote inside a default, and a semicolon in an
    // index name: each breaks SQL or a design that does not quote it.
    a.execute(
        "CREATE TABLE `select` (`from` varchar(5) NOT NULL DEFAULT 'a''b', "
        "`naïve col` int, KEY `key; 1` (`naïve col`))");
    // The three rows cover an apostrophe in the text, a NULL number, and an empty string, which
    // must not turn into NULL.
    a.execute("INSERT INTO `select` VALUES ('x', 1), ('y''z', NULL), ('', 3)");
    a.execute("CREATE TABLE `empty` (`x` int)");

    // Access 2016 and 2007 (.accdb), Access 2000, then Access 97, which takes Latin text only.
    for (int engine : {7, 6, 5, 4}) {
        // The order matters: Access 97 has to come last, since the row is changed to Latin text at
        // the end of the Access 2000 pass and the earlier passes compare the original text.
        SCOPED_TRACE(engine);
        events_ = {};
        module_->EngineType = engine;
        const bool unicode = engine != 4;
        const std::string file =
            path("out" + std::to_string(engine) + (engine >= 6 ? ".accdb" : ".mdb"));
        module_->ConvertToAccess(db.name(), file, false);
        // front() is evaluated only when the assertion fails, and then the list has at least one
        // message.
        ASSERT_TRUE(sink_.messages.empty()) << sink_.messages.front();
        EXPECT_EQ(events_.begins, 1);
        EXPECT_EQ(events_.ends, 1);
        EXPECT_EQ(events_.tables, 3);
        ASSERT_EQ(events_.tableBegins.size(), 3u);
        // Tables come in name order and not in the order of creation, in which `select` preceded
        // `empty`. The row count is already known when a table begins.
        EXPECT_EQ(events_.tableBegins[0], std::make_pair(std::string("all types"), int64_t{2}));
        EXPECT_EQ(events_.tableBegins[1], std::make_pair(std::string("empty"), int64_t{0}));
        // The row number starts again at 1 for each table: 1, 2 for `all types`, nothing for
        // `empty`, then 1, 2, 3 for `select`.
        EXPECT_EQ(events_.rows, (std::vector<int64_t>{1, 2, 1, 2, 3}));

        EXPECT_EQ(run("mdb-tables -1 " + shellQuote(file)), "all types\nempty\nselect\n");
        auto rows = mdbJson(file, "all types");
        ASSERT_EQ(rows.size(), 2u);
        const json& r = rows[0];
        EXPECT_EQ(r["id"], 1);
        EXPECT_EQ(r["ti"], 1);
        EXPECT_EQ(r["si"], -32768);
        EXPECT_EQ(r["mi"], 8388607);
        EXPECT_EQ(r["i"], -2147483648LL);
        // Access 2016 keeps a bigint as Large Number, which mdbtools does not read (mdb-reader
        // does, below); the others keep its digits.
        if (engine != 7) {
            EXPECT_EQ(r["bi"], "9223372036854775807");
        }
        // No engine here has an integer type that reaches the largest unsigned bigint, so its
        // digits arrive as text in every version.
        EXPECT_EQ(r["bu"], "18446744073709551615");
        EXPECT_DOUBLE_EQ(r["f"].get<double>(), 1.5);
        EXPECT_DOUBLE_EQ(r["d"].get<double>(), 2.718281828459045);
        if (unicode) {
            EXPECT_DOUBLE_EQ(r["dec"].get<double>(), -123456789.125);
        }
        EXPECT_EQ(r["dt"], "2001-02-03 04:05:06");
        // An Access date always has a time and a time always has a date: the plain date comes back
        // at midnight, the plain time on 1899-12-30, day zero of the Access calendar.
        EXPECT_EQ(r["da"], "1999-12-31 00:00:00");
        EXPECT_EQ(r["ts"], "2020-06-07 08:09:10");
        EXPECT_EQ(r["tm"], "1899-12-30 13:14:15");
        EXPECT_EQ(r["y"], 2024);
        if (unicode) {
            EXPECT_EQ(r["vc"], "Grüße 日本");
            EXPECT_EQ(r["mt"], "Ελληνικά");
            EXPECT_EQ(r["lt"], longText);
        }
        // The stored 0 must survive; a 5 here would mean that the column's default had replaced
        // it.
        EXPECT_EQ(rows[1]["si"], 0);
        EXPECT_FALSE(rows[1].contains("bi"));  // mdb-json leaves NULL out

        auto exact = mdbReader(file, "all types");
        ASSERT_EQ(exact.size(), 2u);
        EXPECT_EQ(exact[0]["tb"]["$binary"], base64(tb));
        EXPECT_EQ(exact[0]["b"]["$binary"], base64(b));
        EXPECT_EQ(exact[0]["mb"]["$binary"], base64(mb));
        EXPECT_EQ(exact[0]["lb"]["$binary"], base64(lb));
        // Access 97 stores the decimal as Currency, which has four decimals, so .125 is printed as
        // .1250. The other versions keep the three decimals of decimal(12,3).
        EXPECT_EQ(exact[0]["dec"], unicode ? "-123456789.125" : "-123456789.1250");
        // dump() tells a number from a string: Access 2016 must give bare digits, the others the
        // same digits in quotes. Comparing text also avoids any rounding through a double.
        EXPECT_EQ(exact[0]["bi"].dump(),
                  engine == 7 ? "9223372036854775807" : "\"9223372036854775807\"");
        // mdbtools shows characters beyond the first plane as "??"; mdb-reader reads them.
        EXPECT_EQ(exact[0]["c"], unicode ? "ab𝄞" : "ab");
        EXPECT_TRUE(exact[1]["lb"].is_null());

        auto names = mdbJson(file, "select");
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[1]["from"], "y'z");
        EXPECT_EQ(mdbReader(file, "select")[2]["from"], "");  // mdb-json leaves it out
        EXPECT_EQ(names[0]["naïve col"], 1);
        if (engine == 5) {
            // An Access 97 file holds the code page's characters only (refused otherwise, which
            // the next test shows), so the second pass gets Latin text.
            a.execute(
                "UPDATE `all types` SET `c` = 'ab', `vc` = 'Grüße', `mt` = 'Ellinika', `lt` = "
                "'lang' "
                "WHERE `id` = 1");
            // Also checks that the length of varchar(40) was carried over, which reading the
            // values alone would not reveal.
            const std::string schema = run("mdb-schema " + shellQuote(file));
            EXPECT_NE(schema.find("[vc]\t\t\tText (40)"), std::string::npos) << schema;
        }
    }
}

TEST_F(ConvertTest, RefusedValuesAndTypesStopAsTheirMessagesSay) {
    test::ScratchDatabase db(server_);
    auto& a = db.admin();
    a.execute("USE " + db.quoted());
    a.execute("CREATE TABLE t1 (x int)");
    a.execute("CREATE TABLE t2 (u int unsigned)");
    // By default an unsigned int becomes a signed Access Long, whose largest value is 2147483647.
    // So 5 fits, 4294967295 does not, and the conversion stops in the middle of the table.
    a.execute("INSERT INTO t2 VALUES (5), (4294967295), (6)");
    a.execute("CREATE TABLE t3 (z date)");
    a.execute("INSERT INTO t3 VALUES ('2000-01-01')");

    module_->ConvertToAccess(db.name(), path("refused.mdb"), false);
    // A failed conversion shows two messages: the reason first, then that no file was made.
    ASSERT_EQ(sink_.messages.size(), 2u);
    const std::string& m = sink_.messages[0];
    EXPECT_NE(m.find("u"), std::string::npos);
    EXPECT_NE(m.find("t2"), std::string::npos) << m;
    EXPECT_NE(m.find("4294967295"), std::string::npos) << m;
    EXPECT_EQ(m.back(), '1') << m;  // refused while filling the row's fields
    // The end event comes after a failure as well, so a caller can rely on it to close its
    // progress display.
    EXPECT_EQ(events_.ends, 1);
    // An unfinished file never takes its name.
    EXPECT_EQ(sink_.messages[1], notMade("refused.mdb"));
    // The iterator of an empty folder equals the end iterator, so this also rules out a temporary
    // or partial file under another name.
    EXPECT_EQ(fs::directory_iterator(dir_), fs::directory_iterator());

    // A zero date is refused by name too.
    sink_.messages.clear();
    // Without the strict modes the server accepts the zero date inserted next. The setting holds
    // for this connection only.
    a.execute("SET SESSION sql_mode=''");
    a.execute("INSERT INTO t3 VALUES ('0000-00-00')");
    // Removes the value that stopped the previous run; otherwise the conversion would fail in t2
    // and never reach the zero date in t3.
    a.execute("DELETE FROM t2 WHERE u > 100");
    module_->ConvertToAccess(db.name(), path("zero.mdb"), false);
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_NE(sink_.messages[0].find("0000-00-00"), std::string::npos) << sink_.messages[0];

    // An Access 97 file refuses a character its code page lacks, naming column and character.
    sink_.messages.clear();
    // Takes the zero date away again so that t5 is reached. There 'abc' is fine and the second row
    // holds the character that has to be refused.
    a.execute("DELETE FROM t3");
    a.execute("CREATE TABLE t5 (greek varchar(10)) DEFAULT CHARSET=utf8mb4");
    a.execute("INSERT INTO t5 VALUES ('abc'), ('Ωmega')");
    module_->EngineType = 4;
    module_->ConvertToAccess(db.name(), path("greek.mdb"), false);
    // Set back before the assertions, because a failing ASSERT leaves the test at once.
    module_->EngineType = 5;
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_NE(sink_.messages[0].find("greek"), std::string::npos) << sink_.messages[0];
    EXPECT_NE(sink_.messages[0].find("U+03A9"), std::string::npos) << sink_.messages[0];
    EXPECT_FALSE(fs::exists(path("greek.mdb")));
    a.execute("DROP TABLE t5");

    // An enum field in the third of five tables: two tables exist, empty; no rows at all.
    sink_.messages.clear();
    // The earlier conversions of this test have already raised the end count, and the checks below
    // expect exactly one.
    events_ = {};
    a.execute("CREATE TABLE t4 (e enum('a','b'))");
    a.execute("CREATE TABLE t0 (x int)");
    a.execute("DROP TABLE t3");
    // t4 has an enum too, but t3 comes first by name, so the message has to name `status` and not
    // `e`.
    a.execute("CREATE TABLE t3 (a int, b int, status enum('on','off'))");
    module_->ConvertToAccess(db.name(), path("enum.mdb"), false);
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_EQ(sink_.messages[0],
              "Exception--Data type enum is not supported, please alter it to char/varchar type."
              " while creating field status");
    EXPECT_EQ(sink_.messages[1], notMade("enum.mdb"));
    EXPECT_FALSE(fs::exists(path("enum.mdb")));
    // All tables are built before any rows are copied, so even t2, which has rows and comes before
    // t3, was never begun.
    EXPECT_TRUE(events_.tableBegins.empty());
    EXPECT_EQ(events_.ends, 1);
}

// Access 97 has no decimal type: a decimal becomes Currency only when Currency holds every value
// the MySQL type can (up to ±922,337,203,685,477.5807), and any other decimal is refused when its
// table is built, before a single row is copied.
TEST_F(ConvertTest, Access97TakesADecimalAsCurrencyOnlyWhenEveryValueFits) {
    test::ScratchDatabase db(server_);
    auto& a = db.admin();
    a.execute("USE " + db.quoted());
    // decimal(18,4) leaves 18 - 4 = 14 digits before the point, the same as decimal(14,0). The
    // largest value, 99,999,999,999,999.9999, is well below the Currency limit.
    a.execute("CREATE TABLE a_money (d decimal(18,4), w decimal(14,0))");
    a.execute("INSERT INTO a_money VALUES (-99999999999999.9999, 99999999999999)");
    module_->EngineType = 4;
    module_->ConvertToAccess(db.name(), path("money.mdb"), false);
    // Comparing the whole list, and not just its size, prints the messages when the conversion
    // fails.
    ASSERT_EQ(sink_.messages, std::vector<std::string>{});
    auto rows = mdbReader(path("money.mdb"), "a_money");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["d"], "-99999999999999.9999");
    // The column has no decimals in MySQL, but Currency always stores four, hence the zeros.
    EXPECT_EQ(rows[0]["w"], "99999999999999.0000");

    // decimal(18,0) can reach 999,999,999,999,999,999, beyond Currency. The refusal depends on the
    // type and not on the rows: the 1 in the first row would fit.
    a.execute("CREATE TABLE b_big (id int, d decimal(18,0))");
    a.execute("INSERT INTO b_big VALUES (1, 1), (2, 999999999999999999)");
    a.execute("CREATE TABLE c_after (x int)");
    a.execute("INSERT INTO c_after VALUES (1)");
    events_ = {};
    module_->ConvertToAccess(db.name(), path("big.mdb"), false);
    module_->EngineType = 5;
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_NE(sink_.messages[0].find("Currency cannot hold every value of decimal(18,0)"),
              std::string::npos)
        << sink_.messages[0];
    EXPECT_TRUE(sink_.messages[0].ends_with(" while creating field d")) << sink_.messages[0];
    EXPECT_EQ(sink_.messages[1], notMade("big.mdb"));
    EXPECT_FALSE(fs::exists(path("big.mdb")));
    // Neither a_money, which was converted without trouble a moment ago, nor c_after was begun:
    // one column that cannot be built stops the copying of every table.
    EXPECT_TRUE(events_.tableBegins.empty());
}

TEST_F(ConvertTest, StructureOnlyAndEmptyDatabases) {
    test::ScratchDatabase db(server_);
    // The type is refused when the table is designed, so asking for the structure alone does not
    // avoid the error.
    db.admin().execute("CREATE TABLE " + db.quoted() + ".t (x bit(1))");
    module_->ConvertToAccess(db.name(), path("bit.mdb"), true);
    ASSERT_EQ(sink_.messages.size(), 2u);
    EXPECT_EQ(sink_.messages[0], "Exception--Unknown data type: bit(1) while creating field x");
    EXPECT_EQ(sink_.messages[1], notMade("bit.mdb"));

    test::ScratchDatabase empty(server_);
    sink_.messages.clear();
    events_ = {};
    module_->ConvertToAccess(empty.name(), path("empty.mdb"), false);
    EXPECT_TRUE(sink_.messages.empty());
    // Zero and not -1: the begin event is raised for a database without tables too.
    EXPECT_EQ(events_.tables, 0);
    EXPECT_EQ(events_.ends, 1);
    // The output includes stderr, so the empty text also shows that mdb-tables had nothing to
    // complain about in a file without user tables.
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(path("empty.mdb"))), "");

    // Replaces the refused bit column with one that converts, and adds a row that must stay behind
    // when only the structure is asked for.
    db.admin().execute("DROP TABLE " + db.quoted() + ".t");
    db.admin().execute("CREATE TABLE " + db.quoted() + ".t (x int)");
    db.admin().execute("INSERT INTO " + db.quoted() + ".t VALUES (1)");
    events_ = {};
    module_->ConvertToAccess(db.name(), path("structure.mdb"), true);
    EXPECT_TRUE(events_.tableBegins.empty());
    EXPECT_TRUE(events_.rows.empty());
    EXPECT_EQ(events_.ends, 1);
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(path("structure.mdb"))), "t\n");
    // mdbJson hides stderr, so an unreadable file would look empty here as well; the table name
    // found just before shows that the file can be read.
    EXPECT_TRUE(mdbJson(path("structure.mdb"), "t").empty());
}

}  // namespace
}  // namespace velunder
