// The export into a real server: every corpus file equal to what mdbtools reads, exact values of
// every kind under hostile names, and the three ways a copy can fail (a refused value in the
// middle of a batch, a refused statement, a lost connection) leaving exactly the rows before it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Hex.h"
#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "TestEnv.h"
#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "adox/JetSession.h"
#include "adox/Recordset.h"
#include "common/Decimal.h"
#include "common/OleDate.h"
#include "module/DataAccMySql.h"
#include "mysql/MySqlError.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {
namespace {

namespace fs = std::filesystem;
using test::RecordingMessageSink;
using test::ScratchDatabase;
using test::ServerSettings;

using test::toHex;

using test::shellQuote;

// Only the output is handed on. A command that fails therefore shows up as lines the comparison
// lacks, not as an error here.
std::string run(const std::string& cmd) {
    return test::runCommand(cmd).out;
}

// Six bits are added per character, and bits tells how far the next whole byte lies from the
// bottom of val; below zero it is not complete yet. For "TWFu", T (19) gives -2 and W (22) gives
// 4, with val 1238; 1238 >> 4 is 77, the letter M. The next two characters yield a and n.
std::string base64Decode(const std::string& in) {
    std::string out;
    int val = 0, bits = -8;
    for (unsigned char c : in) {
        int d = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        // Characters outside the alphabet are passed over, the padding included. "TQ==" gives M
        // after the Q, and the four bits left over are dropped.
        if (d < 0) {
            continue;
        }
        val = (val << 6) + d;
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

// Binary data: blob kinds and (var)binary carry the binary flag, as numbers do too.
bool isBytes(const mysql::FieldDef& f) {
    // The flag alone would take numbers for bytes and the type alone would take text for bytes, so
    // both have to agree. The codes are those of MySQL's protocol: the blob kinds, then the string
    // kinds that binary columns share with text.
    return f.binary && ((f.typeCode >= 249 && f.typeCode <= 252) || f.typeCode == 253 ||
                        f.typeCode == 254 || f.typeCode == 15);
}

// One value in a form both sides can be compared in, given the MySQL column it landed in.
std::string canonical(const std::string& text, const mysql::FieldDef& f) {
    switch (f.typeCode) {
        case 4:  // float: what the stored single reads back as
            // Both sides are narrowed to a single before printing, so "0.1" from one and
            // "0.10000000149011612" from the other give the same text.
            return std::to_string(static_cast<float>(std::strtod(text.c_str(), nullptr)));
        case 5: {
            char buf[40];
            // Seventeen significant digits tell any two doubles apart, so equal texts mean equal
            // values however each side wrote the number.
            std::snprintf(buf, sizeof buf, "%.17g", std::strtod(text.c_str(), nullptr));
            return buf;
        }
        case 246: {
            // Both texts are brought to the scale of the column, so "1.5" and "1.5000" agree in a
            // column with four decimals. A text that does not parse or does not fit that scale
            // becomes "bad decimal ..." and so shows up in the comparison.
            auto d = Decimal::parse(text);
            auto r = d ? d->rescaled(static_cast<uint8_t>(f.decimals)) : std::nullopt;
            return r ? r->toString() : "bad decimal " + text;
        }
        default:
            return text;
    }
}

// Code page 1252 leaves five bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) undefined: Windows and our
// reader keep them as U+0081.., mdbtools prints "?". Compared as mdbtools shows them.
std::string undefinedAsQuestionMark(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // In UTF-8, U+0080 to U+009F are the byte 0xC2 followed by 0x80 to 0x9F, and the mask
        // keeps the upper three bits to test that range. C2 81 becomes "?", while C2 A3, the pound
        // sign, gives 0xA0 under the mask and stays. The length is tested first, so a lone 0xC2 at
        // the end is copied as it is.
        if (c == 0xC2 && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80) {
            out += '?';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The rows mdb-json reads from a table, each value kept as its raw JSON text.
struct RawJson : nlohmann::json_sax<nlohmann::json> {
    // Keyed by column name, so the order in which mdb-json writes the columns does not matter. A
    // null leaves no entry, just like a column that was left out.
    std::map<std::string, std::string> row;
    std::vector<std::string> binaryKeys;  // values given as {"$binary": ..}: raw bytes
    // The latest key of the row itself. While it is empty no key has been read, which is how
    // start_object tells the brace of the row from that of a binary value.
    std::string name;
    bool inBinary = false;
    bool null() override { return true; }  // absent and null read alike
    bool boolean(bool v) override { return set(v ? "1" : "0"); }
    bool number_integer(number_integer_t v) override { return set(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return set(std::to_string(v)); }
    // The number is kept as written in the JSON instead of as the parsed double, so decimals with
    // many digits lose nothing before canonical sees them.
    bool number_float(number_float_t, const string_t& s) override { return set(s); }
    bool string(string_t& v) override {
        // For {"o":{"$binary":"TWFu"}} the name is "o" when the inner brace sets inBinary. The
        // inner key leaves the name alone, and the string then arrives here, is decoded and stored
        // under "o". The flag is cleared at once, so that the next key counts as a column again.
        if (inBinary) {
            inBinary = false;
            binaryKeys.push_back(name);
            return set(base64Decode(v));
        }
        return set(v);
    }
    // Returning false stops the parser and makes sax_parse return false. Kinds of value not
    // expected in a row, arrays among them, thus fail the test instead of being skipped.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (!name.empty()) {
            inBinary = true;
        }
        return true;
    }
    bool key(string_t& k) override {
        if (!inBinary) {
            name = k;
        }
        return true;
    }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
    bool set(std::string v) {
        row[name] = std::move(v);
        return true;
    }
};

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velunder-export-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void connect(TDataModAcMySql& m, const ServerSettings& s) {
        // The server data are copied over, and the database name is left empty because the target
        // is named in each conversion call.
        m.SetHostName(s.host);
        m.SetPort(s.port);
        m.SetUserName(s.user);
        m.SetPassword(s.password);
        m.SetDatabaseName("");
    }

    // Every row of a MySQL table, each value canonical, the rows sorted.
    static std::vector<std::vector<std::string>> serverRows(mysql::Connection& c,
                                                            const std::string& db,
                                                            const std::string& table,
                                                            std::vector<mysql::FieldDef>* defs) {
        const std::string from =
            " FROM " + mysql::quoteIdentifier(db) + "." + mysql::quoteIdentifier(table);
        mysql::ReadOnlyQuery q(c);
        // A query without rows comes first, to learn the column names and types from which the
        // real column list is built.
        q.setSql("SELECT *" + from + " WHERE 1=0");
        q.open();
        // The server prints a float with six digits; as a double it shows the stored value.
        std::string list;
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            std::string name = mysql::quoteIdentifier(q.fieldDef(i).name);
            list +=
                (i ? "," : "") +
                (q.fieldDef(i).typeCode == 4 ? "CAST(" + name + " AS DOUBLE) AS " + name : name);
        }
        // Noted before the second query opens: from then on a cast column reports itself as
        // double, and nothing in the result tells that it was a float.
        std::vector<int> floats;
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            floats.push_back(q.fieldDef(i).typeCode == 4);
        }
        q.setSql("SELECT " + list + from);
        q.open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.eof(); q.next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < q.fieldCount(); ++i) {
                mysql::Field f = q.field(i);
                // The cast value gets its float type code back, so that canonical narrows it just
                // as it narrows the value read by mdbtools.
                if (floats[i] && !f.isNull()) {
                    mysql::FieldDef asFloat = f.def();
                    asFloat.typeCode = 4;
                    row.push_back(canonical(f.asText(), asFloat));
                    continue;
                }
                // Null gets a mark of its own and so stays apart from an empty text. Bytes are
                // compared as hex and never pass through the question mark replacement, which
                // would alter them.
                row.push_back(f.isNull() ? "<NULL>"
                              : isBytes(f.def())
                                  ? toHex(f.bytes())
                                  : canonical(undefinedAsQuestionMark(f.asText()), f.def()));
            }
            rows.push_back(std::move(row));
        }
        if (defs) {
            *defs = {};
            // The definitions returned describe the table, not the query: the cast columns are
            // given their float code again, since the caller chooses its comparison by it.
            for (size_t i = 0; i < q.fieldCount(); ++i) {
                defs->push_back(q.fieldDef(i));
                if (floats[i]) {
                    defs->back().typeCode = 4;
                }
            }
        }
        // Neither side promises an order of rows, so both are sorted before they are compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    fs::path dir_;
};

TEST_F(ExportTest, EveryCorpusFileArrivesAsMdbtoolsReadsItInBothTableTypes) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".mdb") {
            continue;
        }
        const std::string file = entry.path().string();
        // Every file loads into either table type, also where utf8mb4 takes a table past a limit
        // of the type (testV2000.mdb: a primary key over Text(255) in MyISAM, a row of 89
        // Text(50) columns in InnoDB).
        for (const char* type : {"MyISAM", "InnoDB"}) {
            SCOPED_TRACE(file + " " + type);
            ScratchDatabase db(server, "_corpus");
            RecordingMessageSink sink;
            std::vector<std::pair<std::string, std::int64_t>> begun;
            TDataModAcMySql m(sink);
            connect(m, server);
            // The tables the export announces are the ones compared below, together with the row
            // count it gave for them.
            m.OnTableBegin = [&](TDataModAbstract*, const std::string& t, std::int64_t n, int) {
                begun.emplace_back(t, n);
            };
            m.OnNotice = [](const std::string&) {};
            m.ConvertToServer(db.name(), file, type, false);
            // Comparing with an empty list, instead of asking whether it is empty, prints the
            // messages themselves when the check fails.
            EXPECT_EQ(sink.messages, std::vector<std::string>{});

            for (const auto& [table, count] : begun) {
                SCOPED_TRACE(table);
                std::vector<mysql::FieldDef> defs;
                auto mine = serverRows(db.admin(), db.name(), table, &defs);
                // The count announced before the copy must be the number of rows that arrived.
                EXPECT_EQ(static_cast<std::int64_t>(mine.size()), count);
                // The two format options make mdb-json write dates the way MySQL prints a
                // datetime, so these texts need no conversion.
                std::string json = run("mdb-json -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " +
                                       shellQuote(file) + " " + shellQuote(table) + " 2>/dev/null");
                std::vector<std::vector<std::string>> theirs;
                size_t at = 0;
                while (at < json.size()) {
                    size_t end = json.find('\n', at);
                    // One JSON object stands on each line. Where no further line end is found,
                    // npos as the length takes the rest of the text, so a last line without one is
                    // read as well.
                    std::string line = json.substr(at, end == std::string::npos ? end : end - at);
                    at = end == std::string::npos ? json.size() : end + 1;
                    if (line.empty()) {
                        continue;
                    }
                    RawJson sax;
                    ASSERT_TRUE(nlohmann::json::sax_parse(line, &sax)) << line;
                    std::vector<std::string> row;
                    // The row is put together in the server's column order, so that equal indexes
                    // mean equal columns on both sides. A column without an entry in the JSON
                    // counts as null.
                    for (const auto& d : defs) {
                        auto it = sax.row.find(d.name);
                        std::string v = it == sax.row.end() ? "<NULL>" : it->second;
                        if (isBytes(d)) {
                            v = v == "<NULL>" ? v : toHex(v);
                        } else if (v != "<NULL>") {
                            v = canonical(v, d);
                        }
                        row.push_back(v);
                    }
                    theirs.push_back(std::move(row));
                }
                // mdbtools prints a replication ID with one dash missing
                // ({XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX}): those columns are compared without
                // dashes.
                for (auto* rows : {&mine, &theirs}) {
                    for (auto& row : *rows) {
                        for (size_t i = 0; i < defs.size(); ++i) {
                            // A fixed length string that begins with a brace is taken for a
                            // replication ID. The dashes are removed on both sides, since removing
                            // them from one side only would make every such value differ.
                            if (defs[i].typeCode == 254 && !row[i].empty() && row[i][0] == '{') {
                                std::erase(row[i], '-');
                            }
                        }
                    }
                    // The order is made here for both sides, after the dashes are gone: theirs was
                    // not sorted before, and the order of mine may depend on the dashes just
                    // removed.
                    std::sort(rows->begin(), rows->end());
                }
                // This has to stop the test on a mismatch, because the loop below uses the same
                // row index for both lists.
                ASSERT_EQ(mine.size(), theirs.size());
                for (size_t r = 0; r < mine.size(); ++r) {
                    for (size_t i = 0; i < defs.size(); ++i) {
                        // mdbtools prints dates before 1900 wrongly ("1900-01-00"): such a text is
                        // no date and cannot be checked against.
                        if (defs[i].typeCode == 12 && !parseDateTime(theirs[r][i])) {
                            continue;
                        }
                        ASSERT_EQ(mine[r][i], theirs[r][i]) << "row " << r << " column " << i;
                    }
                }
            }
        }
    }
}

// A file made through the catalogue: table `name` with an integer ID (a counter without an index
// when `counter`) and a text column, rows 1..count whose text is "ok" except at row `bad`, whose
// text is "refused".
std::string makeFile(const fs::path& dir, const std::vector<std::string>& tables, int count,
                     int bad, bool counter = false) {
    // The file name is fixed, so a test that needs several files passes a different directory for
    // each.
    std::string file = (dir / "rows.mdb").string();
    auto cat = std::make_shared<adox::Catalog>();
    cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                ";Jet OLEDB:Engine Type=5");
    for (const auto& name : tables) {
        auto t = std::make_shared<adox::Table>();
        t->SetParentCatalog(cat);
        t->SetName(name);
        auto id = std::make_shared<adox::Column>();
        id->SetParentCatalog(cat);
        id->SetName("ID");
        id->SetType(adox::adInteger);
        if (counter) {
            id->GetProperties().Item("AutoIncrement").SetValue(true);
        }
        t->GetColumns().Append(id);
        auto v = std::make_shared<adox::Column>();
        v->SetParentCatalog(cat);
        v->SetName("v");
        v->SetType(adox::adVarWChar);
        // The size appears as varchar(10) in the script, where the test of the refused value looks
        // for it.
        v->SetDefinedSize(10);
        v->GetProperties().Item("Nullable").SetValue(true);
        t->GetColumns().Append(v);
        cat->GetTables().Append(t);
        adox::Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        rs.SetTableName(name);
        rs.Open();
        // The IDs run from 1 without a gap, which countRows relies on. As row numbers begin at 1,
        // passing 0 for bad means that no row is refused.
        for (int i = 1; i <= count; ++i) {
            rs.Append();
            rs.Fields(0).SetValue(int32_t{i});
            // The lengths matter: "ok" fits a column of two characters, and "refused" with seven
            // does not.
            rs.Fields(1).SetValue(i == bad ? "refused" : "ok");
            rs.Post();
        }
        rs.Close();
    }
    return file;
}

std::int64_t countRows(mysql::Connection& c, const std::string& db, const std::string& table) {
    mysql::ReadOnlyQuery q(c);
    // With distinct IDs from 1 upwards, the count equals the highest ID exactly when no row in
    // between is absent. Were row 700 left out and 701 stored, the count would be 700 and the
    // maximum 701. COALESCE turns the null maximum of an empty table into 0, which equals its
    // count.
    q.setSql("SELECT COUNT(*), COALESCE(MAX(ID), 0) FROM " + mysql::quoteIdentifier(db) + "." +
             mysql::quoteIdentifier(table));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), q.field(1).asInteger()) << "rows 1..n, no gap";
    return q.field(0).asInteger();
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The lengths are compared first, since the subtraction would wrap around for a text shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The server refuses a value in the middle of a multi-row statement (the review narrowed the
// column): exactly the rows before it stay, with either table type, and the message carries
// stage 2.
TEST_F(ExportTest, RefusedValueInTheMiddleOfABatchKeepsExactlyTheRowsBefore) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    for (const char* type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        // One directory per table type, because makeFile uses the same file name each time.
        fs::path d3 = dir_ / type;
        fs::create_directories(d3);
        const std::string f = makeFile(d3, {"table"}, 1000, 700);
        ScratchDatabase db(server);
        RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        // The handler runs after the script is built and before the server sees it, so the table
        // is created with the narrower column while the rows still come from the wider one.
        m.OnEditSql = [&](TDataModAbstract*, bool&) {
            auto at = m.SqlScript.find("varchar(10)");
            ASSERT_NE(at, std::string::npos);
            // The 11 characters of varchar(10) are replaced. Rows 1 to 699 hold "ok" and fit; row
            // 700 is the first that does not.
            m.SqlScript.replace(at, 11, "varchar(2)");
        };
        std::int64_t lastRow = 0;
        int ends = 0;
        m.OnRowCopied = [&](TDataModAbstract*, std::int64_t n) { lastRow = n; };
        m.OnConvertEnd = [&](TDataModAbstract*) { ++ends; };
        m.ConvertToServer(db.name(), f, type, false);
        // A copy that fails leaves two messages: first the error with its stage, then a summary of
        // what the database holds.
        ASSERT_EQ(sink.messages.size(), 2u);
        EXPECT_EQ(sink.messages[0].rfind("EMySqlError--Data too long for column 'v'", 0), 0u)
            << sink.messages[0];
        EXPECT_TRUE(endsWith(sink.messages[0], "2 while exporting contents.")) << sink.messages[0];
        EXPECT_EQ(sink.messages[1], "The database `" + db.name() +
                                        "` holds 0 of 1 table in full; table `table` stopped "
                                        "after 699 of its 1000 rows.");
        // When a statement of several rows is refused, InnoDB undoes all of it, while MyISAM keeps
        // the rows before the bad one. The same 699 is expected of both, so the export may not
        // leave the result to the table type.
        EXPECT_EQ(countRows(db.admin(), db.name(), "table"), 699);
        EXPECT_EQ(lastRow, 699);
        // A failure while copying rows is reported and the export still comes to its end, unlike a
        // refused statement of the script, where the end is not reported.
        EXPECT_EQ(ends, 1);
    }
}

// Access numbers a counter that no index starts with; MySQL takes one only with a key, which the
// script adds, so the table arrives in both table types with every row.
TEST_F(ExportTest, CounterWithoutAnIndexArrivesWithAKeyOfItsOwn) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // Three rows, none refused, and a counter without an index: the one combination that makes the
    // script add a key.
    const std::string file = makeFile(dir_, {"t"}, 3, 0, true);
    for (const std::string type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        ScratchDatabase db(server);
        RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        m.ConvertToServer(db.name(), file, type, false);
        // The text after << is evaluated only when the check fails, and then the list has a first
        // element to show.
        EXPECT_TRUE(sink.messages.empty()) << sink.messages[0];
        EXPECT_NE(m.SqlScript.find("KEY `ID` (`ID`)"), std::string::npos);
        EXPECT_EQ(countRows(db.admin(), db.name(), "t"), 3);
    }
}

// A statement of the script that the server refuses ends the export there, uncaught: the
// statements before it have run and no row is copied.
TEST_F(ExportTest, RefusedStatementPropagatesAfterTheStatementsBeforeIt) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    const std::string file = makeFile(dir_, {"a", "b"}, 3, 0);
    ScratchDatabase db(server);
    // The second table of the file is already there, so the statement for a succeeds and the one
    // for b is refused.
    db.admin().execute("CREATE TABLE " + db.quoted() + ".b (x int)");
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    connect(m, server);
    int ends = 0;
    m.OnConvertEnd = [&](TDataModAbstract*) { ++ends; };
    // Opened by hand, because the export is called directly here instead of through
    // ConvertToServer; for the same reason the file is closed by hand after the error.
    ASSERT_TRUE(m.OpenAccessFile(file, false));
    try {
        m.ExportAccessToServer(db.name(), "MyISAM", false);
        // Reached only if the export returns normally; without this line the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const mysql::MySqlError& e) {
        EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
    }
    m.CloseAccessFile();
    // The error leaves the export before its end is reported, so a caller has to clean up where it
    // catches the error and not rely on OnConvertEnd.
    EXPECT_EQ(ends, 0);
    // Table a exists and is empty: rows are copied only after the whole script has run. Had they
    // been copied table by table, a would hold three.
    EXPECT_EQ(countRows(db.admin(), db.name(), "a"), 0);
}

// The copy's connection is killed from a second session between two statements: the message
// carries the lost connection and stage 2, and the table holds exactly the rows sent before.
TEST_F(ExportTest, LostConnectionMidCopyKeepsTheRowsSentBefore) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    const std::string file = makeFile(dir_, {"t"}, 2000, 0);
    ScratchDatabase db(server);
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    connect(m, server);
    std::string id;
    m.OnTableBegin = [&](TDataModAbstract*, const std::string&, std::int64_t, int) {
        // With a small limit the 2000 rows are spread over many statements, so the connection can
        // be lost between two of them and not after one large statement.
        m.QryTable.setStatementLimit(600);  // many small statements
        m.QryTable.open();
        mysql::ReadOnlyQuery q(m.TheSqlConnection);
        // The number has to be asked for on the module's own connection; the admin session would
        // answer with its own.
        q.setSql("SELECT CONNECTION_ID()");
        q.open();
        id = q.field(0).asText();
    };
    std::int64_t lastRow = 0;
    m.OnRowCopied = [&](TDataModAbstract*, std::int64_t n) {
        lastRow = n;
        // The comparison is for equality, so the connection is killed once, when row 500 is
        // reported.
        if (n == 500) {
            db.admin().execute("KILL CONNECTION " + id);
        }
    };
    m.ConvertToServer(db.name(), file, "MyISAM", false);
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].rfind("EMySqlError--", 0), 0u) << sink.messages[0];
    EXPECT_TRUE(endsWith(sink.messages[0], "2 while exporting contents.")) << sink.messages[0];
    // How far the copy gets after the kill depends on timing, so the test accepts a range. What
    // must hold exactly is the count below: the last row reported is the last row stored.
    EXPECT_GE(lastRow, 500);
    EXPECT_LT(lastRow, 2000);
    EXPECT_EQ(countRows(db.admin(), db.name(), "t"), lastRow);
    // The last word is what the database holds: the rows before the loss.
    EXPECT_EQ(sink.messages[1], "The database `" + db.name() +
                                    "` holds 0 of 1 table in full; table `t` stopped after " +
                                    std::to_string(lastRow) + " of its 2000 rows.");
}

// A value MySQL cannot hold (an infinite double) far into a table, read while many statements
// before it are queued or on their way: exactly the rows before it stay, each reported once, and
// the message carries stage 1; the copy stops there with either table type.
TEST_F(ExportTest, UnstorableValueFarIntoATableKeepsExactlyTheRowsBefore) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    const std::string file = (dir_ / "inf.mdb").string();
    {
        auto cat = std::make_shared<adox::Catalog>();
        cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                    ";Jet OLEDB:Engine Type=5");
        // The second table exists to show that the copy stops: it must be created and stay empty.
        for (const char* name : {"t", "after"}) {
            auto t = std::make_shared<adox::Table>();
            t->SetParentCatalog(cat);
            t->SetName(name);
            for (auto [col, type] : {std::pair{"ID", adox::adInteger}, {"d", adox::adDouble}}) {
                auto c = std::make_shared<adox::Column>();
                c->SetParentCatalog(cat);
                c->SetName(col);
                c->SetType(type);
                t->GetColumns().Append(c);
            }
            cat->GetTables().Append(t);
        }
        adox::Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        for (const char* name : {"t", "after"}) {
            rs.SetTableName(name);
            rs.Open();
            for (int i = 1; i <= 3000; ++i) {
                rs.Append();
                rs.Fields(0).SetValue(int32_t{i});
                // Row 2500 is the one the server cannot take. Eighths have an exact binary form,
                // so the other values play no part in the outcome.
                rs.Fields(1).SetValue(i == 2500 ? std::numeric_limits<double>::infinity()
                                                : i / 8.0);
                rs.Post();
            }
            rs.Close();
        }
    }
    for (const char* type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        ScratchDatabase db(server);
        RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        std::vector<std::string> begun;
        // The names are collected to prove later that no table is begun after the failure.
        m.OnTableBegin = [&](TDataModAbstract*, const std::string& name, std::int64_t, int) {
            begun.push_back(name);
            m.QryTable.setStatementLimit(400);  // dozens of statements before the bad row
            m.QryTable.open();
        };
        std::int64_t reports = 0;
        std::int64_t lastRow = 0;
        m.OnRowCopied = [&](TDataModAbstract*, std::int64_t n) {
            // Reports are counted apart from the row number: if both end at 2499, no row was
            // reported twice or left out on the way.
            ++reports;
            lastRow = n;
        };
        m.ConvertToServer(db.name(), file, type, false);
        ASSERT_EQ(sink.messages.size(), 2u);
        // The error class differs from that of a refused value: the export itself cannot write the
        // number, so the error does not come from the server, and the stage in the message is 1
        // instead of 2.
        EXPECT_EQ(sink.messages[0].rfind("EConvertError--The value inf ", 0), 0u)
            << sink.messages[0];
        EXPECT_TRUE(endsWith(sink.messages[0], "1 while exporting contents.")) << sink.messages[0];
        EXPECT_EQ(sink.messages[1], "The database `" + db.name() +
                                        "` holds 0 of 2 tables in full; table `t` stopped after "
                                        "2499 of its 3000 rows; the table after it has no rows.");
        // Rows read before the bad one may still be waiting in statements not yet sent. They have
        // to be delivered before the failure is reported, or fewer than 2499 would be found.
        EXPECT_EQ(countRows(db.admin(), db.name(), "t"), 2499);
        EXPECT_EQ(lastRow, 2499);
        EXPECT_EQ(reports, 2499);
        ASSERT_FALSE(begun.empty());
        EXPECT_EQ(begun.back(), "t");  // no table after the failure
    }
}

// The script runs in a session whose mode the export sets, whatever the server's: on a session
// with NO_BACKSLASH_ESCAPES a default holding a backslash arrives with one backslash, and a
// counter holding 0 keeps it. An empty Access default is no default and no remark.
TEST_F(ExportTest, TheScriptRunsUnderItsOwnModeWhateverTheServersDefault) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    using namespace adox;
    const std::string file = (dir_ / "mode.mdb").string();
    {
        auto cat = std::make_shared<Catalog>();
        cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                    ";Jet OLEDB:Engine Type=5");
        auto t = std::make_shared<Table>();
        t->SetParentCatalog(cat);
        t->SetName("t");
        auto id = std::make_shared<Column>();
        id->SetParentCatalog(cat);
        id->SetName("id");
        id->SetType(adInteger);
        id->GetProperties().Item("AutoIncrement").SetValue(true);
        t->GetColumns().Append(id);
        // Without the C++ escapes the first default is an Access literal in double quotes whose
        // doubled quote stands for one, so its value is a, backslash, apostrophe, double quote, b.
        // The second default is an empty text.
        for (auto [name, type, def] : {std::tuple{"text", adVarWChar, "\"a\\'\"\"b\""},
                                       std::tuple{"number", adInteger, ""}}) {
            auto c = std::make_shared<Column>();
            c->SetParentCatalog(cat);
            c->SetName(name);
            c->SetType(type);
            c->SetDefinedSize(type == adVarWChar ? 20 : 0);
            c->GetProperties().Item("Nullable").SetValue(true);
            c->GetProperties().Item("Default").SetValue(std::string(def));
            t->GetColumns().Append(c);
        }
        // The index on the counter keeps the export from adding a key and remarking on it, which
        // would spoil the check for no notices.
        auto pk = std::make_shared<Index>();
        pk->SetName("PrimaryKey");
        pk->SetPrimaryKey(true);
        pk->Columns().Append("id", adInteger);
        t->GetIndexes().Append(pk);
        cat->GetTables().Append(t);
        Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        rs.SetTableName("t");
        rs.Open();
        // MySQL normally replaces a 0 written to an auto_increment column by the next number, so
        // the first row stays 0 only if the session mode prevents that.
        for (int32_t i : {0, 5}) {
            rs.Append();
            rs.Fields(0).SetValue(i);
            rs.Post();
        }
        rs.Close();
    }
    ScratchDatabase db(server);
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    connect(m, server);
    ASSERT_TRUE(m.Connect());
    // The mode is put on the module's own session before the conversion. Under it a backslash is
    // an ordinary character, so a doubled one in the script would be stored as two unless the
    // export sets its own mode.
    m.TheSqlConnection.execute("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    std::vector<std::string> notices;
    m.OnNotice = [&](const std::string& t) { notices.push_back(t); };
    m.ConvertToServer(db.name(), file, "MyISAM", false);
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    EXPECT_EQ(notices, std::vector<std::string>{});
    mysql::ReadOnlyQuery q(db.admin());
    // DEFAULT() returns the default held in the table definition, so the check does not depend on
    // what the copied rows contain.
    q.setSql("SELECT `id`, DEFAULT(`text`), DEFAULT(`number`) FROM " + db.quoted() +
             ".t ORDER BY `id`");
    q.open();
    EXPECT_EQ(q.field(0).asText(), "0");
    // The value read from the Access literal: one backslash, and one double quote where the
    // literal had two.
    EXPECT_EQ(q.field(1).asText(), "a\\'\"b");
    EXPECT_TRUE(q.field(2).isNull());
    q.next();
    EXPECT_EQ(q.field(0).asText(), "5");
}

// Singles arrive as the very same single, the largest (which MySQL refuses when written as
// 3.4028235e+38), the smallest and the denormal ones included, and come back unchanged when the
// database is copied into an Access file again.
TEST_F(ExportTest, SinglesArriveAsTheSameSingleAndComeBackUnchanged) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    using namespace adox;
    using F = std::numeric_limits<float>;
    // The list covers the edges of the type: the largest value and its neighbour, the smallest
    // normal one and the denormal just below it, and the smallest denormal. 16777216 is 2 to the
    // 24th, up to which a single holds every whole number.
    const std::vector<float> values = {F::max(),
                                       -F::max(),
                                       std::nextafter(F::max(), 0.0f),
                                       F::min(),
                                       -F::min(),
                                       F::denorm_min(),
                                       -F::denorm_min(),
                                       std::nextafter(F::min(), 0.0f),
                                       0.1f,
                                       1.2345678f,
                                       16777216.0f,
                                       -0.0f};
    const std::string file = (dir_ / "singles.mdb").string();
    {
        auto cat = std::make_shared<Catalog>();
        cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                    ";Jet OLEDB:Engine Type=5");
        auto t = std::make_shared<Table>();
        t->SetParentCatalog(cat);
        t->SetName("s");
        for (auto [name, type] : {std::pair{"n", adInteger}, {"f", adSingle}}) {
            auto c = std::make_shared<Column>();
            c->SetParentCatalog(cat);
            c->SetName(name);
            c->SetType(type);
            t->GetColumns().Append(c);
        }
        cat->GetTables().Append(t);
        Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        rs.SetTableName("s");
        rs.Open();
        for (size_t i = 0; i < values.size(); ++i) {
            rs.Append();
            // The position serves as a key to sort by, so the values can be read back in the order
            // of the list.
            rs.Fields(0).SetValue(static_cast<int32_t>(i));
            rs.Fields(1).SetValue(values[i]);
            rs.Post();
        }
        rs.Close();
    }
    // Equality is accepted besides identical bytes, so a negative zero that comes back as plain
    // zero still passes.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || a == b; };
    ScratchDatabase db(server);
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    connect(m, server);
    m.ConvertToServer(db.name(), file, "InnoDB", false);
    ASSERT_EQ(sink.messages, std::vector<std::string>{});
    mysql::ReadOnlyQuery q(db.admin());
    // The cast is needed because the server prints a float with six digits, which would hide a
    // small deviation.
    q.setSql("SELECT CAST(`f` AS DOUBLE) FROM " + db.quoted() + ".s ORDER BY `n`");
    q.open();
    for (float v : values) {
        ASSERT_FALSE(q.eof());
        const double stored = std::strtod(q.field(0).asText().c_str(), nullptr);
        // Narrowing to a single could round a slightly wrong number back to the right one, so the
        // double is also compared with the exact widened value.
        EXPECT_TRUE(same(static_cast<float>(stored), v) && stored == static_cast<double>(v))
            << v << " stored as " << q.field(0).asText();
        q.next();
    }

    const std::string back = (dir_ / "back.mdb").string();
    m.ConvertToAccess(db.name(), back, false);
    ASSERT_EQ(sink.messages, std::vector<std::string>{});
    auto session = JetSession::open(back, std::nullopt);
    adox::ForwardCursor rows = session->rows("s");
    for (float v : values) {
        ASSERT_FALSE(rows.Eof());
        // The type is checked along with the value: had the column come back as a double, get_if
        // would return null.
        const float* f = std::get_if<float>(&rows.Row().at(1));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(same(*f, v)) << v << " came back as " << *f;
        rows.MoveNext();
    }
    EXPECT_TRUE(rows.Eof());
}

// An error the export lets through (a statement the server refuses, a reconnection that fails)
// leaves the module ready: the next conversion in either direction runs as on a fresh module.
TEST_F(ExportTest, AFailedExportLeavesTheModuleReadyForTheNextConversionEitherWay) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    const std::string file = makeFile(dir_, {"a", "b"}, 3, 0);
    // One module is used for all the conversions below, because the point is what a failure leaves
    // behind in it.
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    connect(m, server);

    ScratchDatabase taken(server);
    taken.admin().execute("CREATE TABLE " + taken.quoted() + ".b (x int)");
    // The first failure: the script is refused at the second table, while the Access file and the
    // connection are in use.
    EXPECT_THROW(m.ConvertToServer(taken.name(), file, "MyISAM", false), mysql::MySqlError);

    ScratchDatabase refused(server);
    // The second failure: the password is changed after the module has connected and before the
    // script runs, so the export fails when it connects again.
    m.OnEditSql = [&](TDataModAbstract*, bool&) { m.SetPassword("not the password"); };
    EXPECT_THROW(m.ConvertToServer(refused.name(), file, "MyISAM", false), mysql::MySqlError);
    // Handler and password are put back, since both would otherwise carry over into the next
    // conversion and make it fail for a reason of the test's own.
    m.OnEditSql = nullptr;
    m.SetPassword(server.password);
    // Both errors were thrown to the caller, so neither appears in the sink as well.
    EXPECT_EQ(sink.messages, std::vector<std::string>{});

    ScratchDatabase db(server);
    m.ConvertToServer(db.name(), file, "InnoDB", false);
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    EXPECT_EQ(countRows(db.admin(), db.name(), "a"), 3);
    EXPECT_EQ(countRows(db.admin(), db.name(), "b"), 3);

    const std::string back = (dir_ / "back.mdb").string();
    // The same module now runs the other way, reading the database it has just filled. The file is
    // counted by mdbtools and not by the code under test.
    m.ConvertToAccess(db.name(), back, false);
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    EXPECT_EQ(run("mdb-count " + shellQuote(back) + " b"), "3\n");
}

// Hostile names in tables, columns and indexes, and one value of every kind, arrive exactly. Jet
// refuses a backtick in its own names, so backticks come in through the database name here (and
// through the texts' own tests).
TEST_F(ExportTest, HostileNamesAndEveryKindOfValueArriveExactly) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    using namespace adox;
    // The name holds a statement end, both kinds of quotes, a backslash and letters outside Latin,
    // so quoting that overlooks one of them breaks the script or changes the name.
    const std::string tableName = "sel ect; drop 'x' \"y\" a\\b Ключ";
    // The order of this list fixes the field numbers used when the rows are written and the column
    // order of the query that reads them; a new entry has to be added in those places too.
    const std::vector<std::pair<std::string, int>> cols = {
        {"order", adInteger},    {"te xt; 'q' \"d\" \\", adVarWChar},
        {"Währung", adCurrency}, {"dec", adNumeric},
        {"when", adDate},        {"ole", adLongVarBinary},
        {"yes no", adBoolean},   {"memo", adLongVarWChar},
        {"guid", adGUID},        {"single", adSingle},
        {"double", adDouble},
    };
    const std::string file = (dir_ / "hostile.mdb").string();
    {
        auto cat = std::make_shared<Catalog>();
        cat->Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                    ";Jet OLEDB:Engine Type=5");
        auto t = std::make_shared<Table>();
        t->SetParentCatalog(cat);
        t->SetName(tableName);
        for (const auto& [name, type] : cols) {
            auto c = std::make_shared<Column>();
            c->SetParentCatalog(cat);
            c->SetName(name);
            c->SetType(type);
            if (type == adVarWChar) {
                c->SetDefinedSize(100);
            }
            if (type == adNumeric) {
                // The value written below uses the precision in full: 22 digits before the point
                // and 6 after it make 28.
                c->SetPrecision(28);
                c->SetNumericScale(6);
            }
            // The yes/no column is left without Nullable, and the second row accordingly gives it
            // a value while the other columns apart from the key stay null.
            if (type != adBoolean) {
                c->GetProperties().Item("Nullable").SetValue(true);
            }
            t->GetColumns().Append(c);
        }
        auto pk = std::make_shared<Index>();
        pk->SetName("Primary; key");
        pk->SetPrimaryKey(true);
        pk->Columns().Append("order", adInteger);
        t->GetIndexes().Append(pk);
        auto ix = std::make_shared<Index>();
        ix->SetName("ix 'q' \\ b ;");
        ix->SetUnique(true);
        ix->SetIndexNulls(adIndexNullsAllow);  // the rows hold nulls in these columns
        ix->Columns().Append("te xt; 'q' \"d\" \\", adVarWChar, 100);
        ix->Columns().Append("Währung", adCurrency);
        t->GetIndexes().Append(ix);
        cat->GetTables().Append(t);

        Recordset rs;
        rs.SetConnection(cat->ActiveConnection());
        rs.SetTableName(tableName);
        rs.Open();
        rs.Append();
        rs.Fields(0).SetValue(int32_t{1});
        rs.Fields(1).SetValue("it's \"a\" \\n; `x` 日本語");
        // Currency is a whole number of ten-thousandths, so this one stands for
        // -922337203685477.5807, at the far end of the range.
        rs.Fields(2).SetValue(CurrencyValue{-9223372036854775807LL});
        rs.Fields(3).SetValue(*Decimal::parse("-1234567890123456789012.123456"));
        rs.Fields(4).SetValue("1900-01-01 23:59:59");
        // The bytes that matter inside a quoted MySQL text are here: zero, both quotes, backslash,
        // both line end characters and 0x1A. The closing 0xFF is not valid UTF-8, so treating the
        // value as text would spoil it.
        rs.Fields(5).SetValue(ByteString{0x00, 0x27, 0x5C, 0x22, 0x0A, 0x0D, 0x1A, 0xFF});
        rs.Fields(6).SetValue(true);
        // Long, yet below the 65535 bytes that the text type, to which a memo is mapped, can hold.
        rs.Fields(7).SetValue(std::string(60000, 'm'));
        rs.Fields(8).SetValue("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
        rs.Fields(9).SetValue(0.1f);
        rs.Fields(10).SetValue(1.0 / 3.0);
        rs.Post();
        rs.Append();
        rs.Fields(0).SetValue(int32_t{2});
        rs.Fields(6).SetValue(false);
        rs.Post();
        rs.Close();
    }
    for (const char* type : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(type);
        // The suffix brings backticks, blanks and a semicolon into the database name, the one
        // place where this test can use a backtick in a name.
        ScratchDatabase db(server, " `odd` name;");
        RecordingMessageSink sink;
        TDataModAcMySql m(sink);
        connect(m, server);
        m.ConvertToServer(db.name(), file, type, false);
        ASSERT_EQ(sink.messages, std::vector<std::string>{});
        mysql::ReadOnlyQuery q(db.admin());
        // Three columns are read through a function to make them comparable: the bytes as hex, the
        // memo by its length, and the single as a double, so that its stored value shows in full.
        q.setSql(
            "SELECT `order`, `te xt; 'q' \"d\" \\`, `Währung`, `dec`, `when`, HEX(`ole`), "
            "`yes no`, LENGTH(`memo`), `guid`, CAST(`single` AS DOUBLE), `double` FROM " +
            db.quoted() + "." + mysql::quoteIdentifier(tableName) + " ORDER BY `order`");
        q.open();
        std::vector<std::string> first, second;
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            first.push_back(q.field(i).isNull() ? "NULL" : q.field(i).asText());
        }
        q.next();
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            second.push_back(q.field(i).isNull() ? "NULL" : q.field(i).asText());
        }
        EXPECT_EQ(first,
                  (std::vector<std::string>{
                      "1", "it's \"a\" \\n; `x` 日本語", "-922337203685477.5807",
                      "-1234567890123456789012.123456", "1900-01-01 23:59:59", "00275C220A0D1AFF",
                      "1", "60000", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", "0.10000000149011612",
                      "0.3333333333333333"}));
        // Values never set arrive as null and not as 0 or an empty text; the yes/no column holds 0
        // because false was written.
        EXPECT_EQ(second, (std::vector<std::string>{"2", "NULL", "NULL", "NULL", "NULL", "NULL",
                                                    "0", "NULL", "NULL", "NULL", "NULL"}));
        // This view has a row for each column of an index, so the unique index over two columns is
        // listed twice.
        q.setSql("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = " +
                 mysql::quoteString(db.name()) + " ORDER BY INDEX_NAME, SEQ_IN_INDEX");
        q.open();
        std::vector<std::string> keys;
        for (; !q.eof(); q.next()) {
            keys.push_back(q.field(0).asText());
        }
        // The name "Primary; key" is gone, because MySQL calls the primary key of a table PRIMARY
        // whatever it was named; the other index keeps its name unchanged.
        EXPECT_EQ(keys, (std::vector<std::string>{"ix 'q' \\ b ;", "ix 'q' \\ b ;", "PRIMARY"}));
    }
}
}  // namespace
}  // namespace velunder
