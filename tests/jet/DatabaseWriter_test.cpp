// New databases written by our engine, read back by the independent readers (mdb-reader,
// mdbtools): every column type, NULLs, long values of every storage form, text of every Unicode
// plane, the catalogue ADOX creates, and the errors for what a file cannot hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "JetDesign.h"
#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;
using nlohmann::json;
using velunder::test::oracle::mdbJsonRows;
using velunder::test::oracle::mdbReaderRows;
using velunder::test::oracle::mdbTool;

using velunder::test::designColumn;
using velunder::test::readFile;

using velunder::test::freshTempPath;
namespace {

// Gives the text in which mdb-reader's rows show binary values, so that expected bytes can be
// compared as strings. Three bytes become four characters of six bits each: 1, 2, 3 join to
// 0x010203, split into 0, 16, 8 and 3, and give AQID, the value expected for Bin further down.
std::string base64(const Bytes& b) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap for an input of no
    // or one byte. The loop leaves at most two bytes for the branches below.
    for (; i + 2 < b.size(); i += 3) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    // One byte left over gives two characters and two equals signs, two bytes give three and one.
    // The byte 0 alone becomes AA==, and an input whose length is a multiple of three, empty
    // included, takes neither branch.
    if (i + 1 == b.size()) {
        uint32_t v = b[i] << 16;
        out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == b.size()) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
    return out;
}

// Makes n reproducible bytes from a seed, so a test can build the expected value again instead of
// keeping it. Each step multiplies in 32-bit unsigned arithmetic, where wrapping is defined, and
// takes bits 16 to 23: seed 0 starts with the bytes 0 and 220.
Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

// Repeats unit until n bytes are reached, then cuts to exactly n, so abc at 4 gives abca. n counts
// bytes and not characters; with accented text the length must end on a character boundary, as 300
// does for the 8-byte unit used in the text key test. unit must not be empty, or the loop would
// not end for n above 0.
std::string repeatText(const std::string& unit, size_t n) {
    std::string s;
    while (s.size() < n) {
        s += unit;
    }
    return s.substr(0, n);
}

// Our own structural check (usage maps, row offsets, long-value chains, index order).
void expectConsistent(const std::filesystem::path& path) {
    // Opens the file from disk, so the writer must have been closed first. Each problem becomes a
    // failure of its own that does not stop the test, which lets a single run show them together;
    // the report's notes are not looked at.
    CheckReport report = checkDatabase(Database::open(path.string()));
    for (const auto& p : report.problems) {
        ADD_FAILURE() << path << ": " << p;
    }
}

// Runs a test body once for each file version listed at the instantiation further down. Tests ask
// the helpers here what the version can hold and adjust columns, limits and expected texts,
// instead of being written again for each format.
class WriterVersions : public ::testing::TestWithParam<JetVersion> {
  protected:
    // Jet 4 and the ACE versions: UCS-2 text, Decimal, 4096-byte pages.
    bool jet4() const { return GetParam() != JetVersion::Jet3; }
    // Takes the presence of Office encryption in the format's feature flags as the sign of an
    // .accdb version; without it the file gets .mdb.
    bool ace() const { return Format::of(GetParam()).has.officeEncryption; }
    std::string suffix() const {
        return std::string(Format::of(GetParam()).id) + (ace() ? ".accdb" : ".mdb");
    }
};

}  // namespace

// The fresh catalogue: ADOX's file has the same pages, except where the bytes are free-form
// (unused fields of table definitions, the dates of the catalogue rows) or where the index page
// codec shares key prefixes differently.
TEST(DatabaseWriterCatalog, FreshJet4FileHasAdoxPages) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    auto path = freshTempPath("velunder-jet-writer", "fresh4.mdb");
    DatabaseWriter(path, JetVersion::Jet4).close();
    auto ours = readFile(path);
    auto adox = readFile(corpus / "jet4/adox_jet4.mdb");
    ASSERT_EQ(ours.size(), adox.size());
    // Page 5, for example, is bytes 20480 to 24575 in both files. The list holds the pages
    // expected to match byte for byte; the others, such as 2 to 4, are left out of the comparison.
    for (size_t page : {0, 1, 5, 6, 10, 11, 12, 13, 15}) {
        EXPECT_TRUE(std::equal(ours.begin() + long(page * 4096),
                               ours.begin() + long(page * 4096 + 4096),
                               adox.begin() + long(page * 4096)))
            << "page " << page << " differs from ADOX's";
    }
}

TEST_P(WriterVersions, EmptyFileOpensInReaders) {
    auto path = freshTempPath("velunder-jet-writer", "empty" + suffix());
    DatabaseWriter(path, GetParam()).close();
    expectConsistent(path);
    const char* versionName = GetParam() == JetVersion::Jet3    ? "JET3\n"
                              : GetParam() == JetVersion::Jet4  ? "JET4\n"
                              : GetParam() == JetVersion::Ace12 ? "ACE12\n"
                                                                : "ACE16\n";
    EXPECT_EQ(mdbTool("mdb-ver", path), versionName);
    std::string catalog = "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n";
    if (ace()) {
        // The tables of complex columns, as Access 2007 and later make them in every file.
        catalog +=
            "MSysComplexColumns\nMSysComplexType_UnsignedByte\nMSysComplexType_Short\n"
            "MSysComplexType_Long\nMSysComplexType_IEEESingle\nMSysComplexType_IEEEDouble\n"
            "MSysComplexType_GUID\nMSysComplexType_Decimal\nMSysComplexType_Text\n"
            "MSysComplexType_Attachment\n";
    }
    // With -S mdb-tables lists system tables too, with -1 one to a line, so the comparison also
    // fixes their order. mdb-reader's list on the next line is expected to be empty, since the
    // file has no user table.
    EXPECT_EQ(mdbTool("mdb-tables", path, "-S -1"), catalog);
    EXPECT_EQ(velunder::test::oracle::mdbReaderTables(path), "");
}

// Every type, NULL in every nullable column, values at the edges of their ranges.
TEST_P(WriterVersions, EveryTypeReadsBackInBothReaders) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Types";
    t.columns = {
        designColumn("Id", ColumnType::Long),        designColumn("Flag", ColumnType::Boolean),
        designColumn("Small", ColumnType::Byte),     designColumn("Int", ColumnType::Integer),
        designColumn("Cur", ColumnType::Currency),   designColumn("Sgl", ColumnType::Single),
        designColumn("Dbl", ColumnType::Double),     designColumn("At", ColumnType::DateTime),
        designColumn("Bin", ColumnType::Binary, 16), designColumn("Txt", ColumnType::Text, 40),
        designColumn("Ole", ColumnType::Ole),        designColumn("Memo", ColumnType::Memo),
        designColumn("Guid", ColumnType::Guid)};
    // A Null given for Id is replaced by the next number, starting from the seed: the rows below
    // come back as 100, 101, 7 and 102.
    t.columns[0].autoIncrement = true;
    t.columns[0].seed = 100;
    // Dec goes in last, because add removes the last value of a row when the version has no
    // Decimal.
    if (jet4()) {
        ColumnDesign dec = designColumn("Dec", ColumnType::Numeric);
        dec.precision = 28;
        dec.scale = 6;
        t.columns.push_back(dec);
    }
    // Byte i is 0x11 times i: 00, 11, 22 up to FF. A byte out of place is then visible in the
    // expected text 00112233-4455-6677-8899-aabbccddeeff, which also fixes that the bytes stand in
    // the order they are printed.
    Guid g;
    for (int i = 0; i < 16; ++i) {
        g.bytes[size_t(i)] = uint8_t(0x10 * (i % 16) + i);
    }
    // The magnitude holds four 32-bit words, lowest first, and the value is the magnitude divided
    // by 10 to the power of the scale. Here it gives -9999999999999999999999.999999; the smallest
    // step, made further down from {1, 0, 0, 0}, gives 0.000001.
    StoredDecimal big;  // 28 nines with 6 decimals: the largest Decimal(28, 6)
    big.magnitude = {0x0FFFFFFF, 0x3E250261, 0x204FCE5E, 0};
    big.scale = 6;
    big.negative = true;

    std::vector<std::vector<Value>> rows;
    std::vector<json> expected;
    // Keeps each row next to what the readers should return for it. Jet 3 has no Dec column, so
    // both the stored value and the expected entry are dropped there; otherwise the row would have
    // one value more than the table has columns.
    auto add = [&](std::vector<Value> row, json exp) {
        if (!jet4()) {
            row.pop_back();
            exp.erase("Dec");
        }
        rows.push_back(std::move(row));
        expected.push_back(std::move(exp));
    };
    // Currency counts ten-thousandths, so INT64_MIN reads -922337203685477.5808. The row also
    // holds a zero-length Ole and Memo, which must come back as empty values and not as null,
    // unlike those of the next row.
    add({Null{}, true, uint8_t(255), int16_t(-32768), Currency{INT64_MIN}, 0.5f, -1.5e300,
         DateTime{36526.5}, Bytes{1, 2, 3}, std::string("plain"), Bytes{}, std::string(""), g, big},
        {{"Id", 100},
         {"Flag", true},
         {"Small", 255},
         {"Int", -32768},
         {"Cur", "-922337203685477.5808"},
         {"Sgl", 0.5},
         {"Dbl", -1.5e300},
         {"At", "2000-01-01 12:00:00"},
         {"Bin", {{"$binary", "AQID"}}},
         {"Txt", "plain"},
         {"Ole", {{"$binary", ""}}},
         {"Memo", ""},
         {"Guid", "00112233-4455-6677-8899-aabbccddeeff"},
         {"Dec", "-9999999999999999999999.999999"}});
    // Flag is given false here while the other columns, Id apart, are null and must come back as
    // JSON null. Id is Null too, but is numbered 101.
    add({Null{}, false, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
         Null{}, Null{}, Null{}},
        {{"Id", 101},
         {"Flag", false},
         {"Small", nullptr},
         {"Int", nullptr},
         {"Cur", nullptr},
         {"Sgl", nullptr},
         {"Dbl", nullptr},
         {"At", nullptr},
         {"Bin", nullptr},
         {"Txt", nullptr},
         {"Ole", nullptr},
         {"Memo", nullptr},
         {"Guid", nullptr},
         {"Dec", nullptr}});
    StoredDecimal small;
    small.magnitude = {1, 0, 0, 0};
    small.scale = 6;
    // An explicit Id of 7 below the running number is kept as it is and does not set the counter
    // back. The sixteen FF bytes fill Bin and the forty characters fill Txt to their declared
    // sizes; 86399/86400 of a day is 23:59:59.
    add({int32_t(7), true, uint8_t(0), int16_t(32767), Currency{INT64_MAX}, -1.25f, 0.1,
         DateTime{2958465.0 + 86399.0 / 86400}, Bytes(16, 0xFF), repeatText("ab", 40), Bytes{0},
         std::string(1, 'x'), Null{}, small},
        {{"Id", 7},
         {"Flag", true},
         {"Small", 0},
         {"Int", 32767},
         {"Cur", "922337203685477.5807"},
         {"Sgl", -1.25},
         {"Dbl", 0.1},
         {"At", "9999-12-31 23:59:59"},
         {"Bin", {{"$binary", "/////////////////////w=="}}},
         {"Txt", repeatText("ab", 40)},
         {"Ole", {{"$binary", "AA=="}}},
         {"Memo", "x"},
         {"Guid", nullptr},
         {"Dec", "0.000001"}});
    // The next autonumber follows the largest value given so far.
    add({Null{}, false, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
         Null{}, Null{}, Null{}},
        {{"Id", 102},
         {"Flag", false},
         {"Small", nullptr},
         {"Int", nullptr},
         {"Cur", nullptr},
         {"Sgl", nullptr},
         {"Dbl", nullptr},
         {"At", nullptr},
         {"Bin", nullptr},
         {"Txt", nullptr},
         {"Ole", nullptr},
         {"Memo", nullptr},
         {"Guid", nullptr},
         {"Dec", nullptr}});

    auto path = freshTempPath("velunder-jet-writer", "types" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        size_t h = w.createTable(t);
        for (const auto& r : rows) {
            w.appendRow(h, r);
        }
        w.close();
    }
    expectConsistent(path);
    auto got = mdbReaderRows(path, "Types");
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], expected[i]) << "row " << i;
    }
    auto tools = mdbJsonRows(path, "Types");
    ASSERT_EQ(tools.size(), expected.size());
    EXPECT_EQ(tools[2]["Txt"], expected[2]["Txt"]);
    EXPECT_EQ(tools[0]["Int"], -32768);
    std::string schema = mdbTool("mdb-schema", path);
    for (const char* s :
         {"[Cur]\t\t\tCurrency", "[Txt]\t\t\tText (40)", "[Memo]\t\t\tMemo/Hyperlink",
          "[Ole]\t\t\tOLE", "[Guid]\t\t\tReplication ID", "[Bin]\t\t\tBinary"}) {
        EXPECT_NE(schema.find(s), std::string::npos) << s << " missing from\n" << schema;
    }
    if (jet4()) {
        EXPECT_NE(schema.find("[Dec]\t\t\tNumeric (28, 6)"), std::string::npos) << schema;
    }
}

// Long values kept in the row, on one LVAL row, on a chain of pages; text compressed or not.
TEST_P(WriterVersions, LongValuesOfEverySize) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Long values";
    t.columns = {designColumn("N", ColumnType::Long), designColumn("Memo", ColumnType::Memo),
                 designColumn("Ole", ColumnType::Ole)};
    // Neighbouring sizes such as 63, 64 and 65, or 4076 and 4077, would show a length handled one
    // byte wrong. The 100000 bytes of the last Ole value need at least 25 pages of 4096, so that
    // value has to run over a chain.
    std::vector<size_t> sizes{0, 1, 63, 64, 65, 1000, 2032, 2033, 4076, 4077, 10000, 100000};
    auto path = freshTempPath("velunder-jet-writer", "long" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        size_t h = w.createTable(t);
        for (size_t i = 0; i < sizes.size(); ++i) {
            // The two texts alternate by row number and are ASCII, so the size in bytes is also
            // the number of characters. The Ole value takes the row number as its seed, and the
            // check below rebuilds both values from i.
            std::string text = repeatText(i % 2 ? "Mixed text " : "abc", sizes[i]);
            w.appendRow(h, std::vector<Value>{int32_t(i), text, pattern(sizes[i], uint32_t(i))});
        }
        w.close();
    }
    expectConsistent(path);
    auto got = mdbReaderRows(path, "Long values");
    auto tools = mdbJsonRows(path, "Long values");
    ASSERT_EQ(got.size(), sizes.size());
    ASSERT_EQ(tools.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string text = repeatText(i % 2 ? "Mixed text " : "abc", sizes[i]);
        EXPECT_EQ(got[i]["Memo"], text) << "size " << sizes[i];
        EXPECT_EQ(got[i]["Ole"]["$binary"], base64(pattern(sizes[i], uint32_t(i))))
            << "size " << sizes[i];
        if (sizes[i] > 0) {
            EXPECT_EQ(tools[i]["Memo"], text) << "size " << sizes[i];
        }
    }
}

// Jet 4 stores UTF-16: a character of every plane, surrogate pairs included, in text and memo.
TEST(DatabaseWriterText, EveryUnicodePlaneInJet4) {
    VELUNDER_REQUIRE_ORACLE();
    std::vector<std::string> texts{"ASCII only", "Ünïcödé Latin-1", "Ελληνικά Кириллица",
                                   "中文字符 日本語", "€ ‰ • — …"};
    // Takes a character from each of planes 1 to 16, the ones UTF-16 writes as surrogate pairs.
    // Plane 1 gives U+10101; plane 16, the last that Unicode has, gives U+100110.
    for (uint32_t plane = 1; plane <= 16; ++plane) {
        uint32_t cp = plane * 0x10000 + 0x0100 + plane;
        std::string s = "plane " + std::to_string(plane) + ": ";
        // Builds the four-byte UTF-8 form by hand: 3 bits in the lead byte, then three times 6
        // bits. U+10101 becomes F0 90 84 81.
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
        texts.push_back(s);
    }
    texts.push_back("😀🎉 emoji");
    TableDesign t;
    t.name = "Unicode";
    t.columns = {designColumn("T", ColumnType::Text, 60), designColumn("M", ColumnType::Memo)};
    auto path = freshTempPath("velunder-jet-writer", "unicode.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet4);
        size_t h = w.createTable(t);
        for (const auto& s : texts) {
            w.appendRow(h, std::vector<Value>{s, s + " " + s});
        }
        w.close();
    }
    auto got = mdbReaderRows(path, "Unicode");
    ASSERT_EQ(got.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(got[i]["T"], texts[i]);
        EXPECT_EQ(got[i]["M"], texts[i] + " " + texts[i]);
    }
    auto tools = mdbJsonRows(path, "Unicode");
    ASSERT_EQ(tools.size(), texts.size());
    EXPECT_EQ(tools[3]["T"], texts[3]);
}

// Access 97 text is code page 1252, including the characters at 0x80..0x9F.
TEST(DatabaseWriterText, CodePageTextInJet3) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Texte";
    t.columns = {designColumn("T", ColumnType::Text, 60), designColumn("M", ColumnType::Memo)};
    // The second text holds characters from 0x80 to 0x9F of the code page: the euro sign is 0x80,
    // Ÿ is 0x9F. ISO 8859-1 has control codes there, so a conversion that took one for the other
    // would lose them.
    std::vector<std::string> texts{"Größe äöü ß", "€ ‰ • — … Œ Ÿ ž", "naïve café"};
    auto path = freshTempPath("velunder-jet-writer", "cp1252.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet3);
        size_t h = w.createTable(t);
        for (const auto& s : texts) {
            std::string memo;
            // 300 repeats make the shortest memo 3300 bytes in the code page, more than a
            // 2048-byte page, so the conversion is also tested on values that cannot stay on one
            // page.
            for (int k = 0; k < 300; ++k) {
                memo += s + " ";
            }
            w.appendRow(h, std::vector<Value>{s, memo});
        }
        w.close();
    }
    auto got = mdbReaderRows(path, "Texte");
    ASSERT_EQ(got.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(got[i]["T"], texts[i]);
        std::string memo;
        for (int k = 0; k < 300; ++k) {
            memo += texts[i] + " ";
        }
        EXPECT_EQ(got[i]["M"], memo);
    }
}

// Values a column cannot hold are refused naming column and value; the table keeps the rows
// appended before and the file stays readable.
TEST_P(WriterVersions, RefusedValuesNameColumnAndValue) {
    TableDesign t;
    t.name = "Checked";
    t.columns = {
        designColumn("B", ColumnType::Byte),    designColumn("I", ColumnType::Integer),
        designColumn("L", ColumnType::Long),    designColumn("T", ColumnType::Text, 5),
        designColumn("R", ColumnType::Text, 5), designColumn("Bin", ColumnType::Binary, 2)};
    // R refuses null and the empty text, so each six-value case that is not about R gives it r;
    // the row then has one fault, and the message can be tied to it.
    t.columns[4].required = true;
    t.columns[4].allowZeroLength = false;
    struct Case {
        std::vector<Value> row;
        std::string expected;
    };
    // The values lie outside their columns: 256 for a Byte, 40000 above the 32767 of an Integer,
    // 3e9 above the 2147483647 of a Long, 1.5 with a fraction, seven characters for five. The byte
    // FF cannot occur in UTF-8, and the last row has two values for six columns.
    std::vector<Case> cases{
        {{int32_t(256), Null{}, Null{}, Null{}, std::string("r"), Null{}}, "column 'B'"},
        {{Null{}, int32_t(40000), Null{}, Null{}, std::string("r"), Null{}}, "40000"},
        {{Null{}, Null{}, 3e9, Null{}, std::string("r"), Null{}}, "column 'L'"},
        {{Null{}, Null{}, 1.5, Null{}, std::string("r"), Null{}}, "1.5"},
        {{Null{}, Null{}, Null{}, std::string("toolong"), std::string("r"), Null{}}, "'toolong'"},
        {{Null{}, Null{}, Null{}, Null{}, Null{}, Null{}},
         "column 'R' of table 'Checked' is required"},
        {{Null{}, Null{}, Null{}, Null{}, std::string(""), Null{}}, "zero-length"},
        {{Null{}, Null{}, Null{}, Null{}, std::string("r"), Bytes{1, 2, 3}}, "column 'Bin'"},
        {{Null{}, Null{}, Null{}, std::string("\xff"), std::string("r"), Null{}}, "UTF-8"},
        {{Null{}, Null{}}, "2 values"},
    };
    // The code page of Jet 3 has no 中, so the text is refused there and the message gives the code
    // point; the other versions store UTF-16, which has it.
    if (!jet4()) {
        cases.push_back(
            {{Null{}, Null{}, Null{}, std::string("中"), std::string("r"), Null{}}, "U+4E2D"});
    }
    auto path = freshTempPath("velunder-jet-writer", "refused" + suffix());
    DatabaseWriter w(path, GetParam());
    size_t h = w.createTable(t);
    w.appendRow(h, std::vector<Value>{uint8_t(1), int16_t(2), int32_t(3), std::string("ok"),
                                      std::string("r"), Bytes{9}});
    for (const auto& c : cases) {
        try {
            w.appendRow(h, c.row);
            ADD_FAILURE() << "accepted a row that should fail with " << c.expected;
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A good row after the refusals shows the writer is still usable. The count below is 2, the
    // first row and this one, so no refused row was kept.
    w.appendRow(h,
                std::vector<Value>{uint8_t(4), Null{}, Null{}, Null{}, std::string("r2"), Null{}});
    w.close();
    EXPECT_EQ(mdbTool("mdb-count", path, "Checked"), "2\n");
    expectConsistent(path);
}

TEST_P(WriterVersions, RefusedDefinitions) {
    auto path = freshTempPath("velunder-jet-writer", "refusedDefs" + suffix());
    DatabaseWriter w(path, GetParam());
    auto table = [](std::string name, std::vector<ColumnDesign> cols) {
        TableDesign t;
        t.name = std::move(name);
        t.columns = std::move(cols);
        return t;
    };
    ColumnDesign inc = designColumn("N", ColumnType::Long);
    inc.autoIncrement = true;
    inc.increment = 2;
    struct Case {
        TableDesign design;
        std::string expected;
    };
    // x and X count as the same column name, 65 characters are one past the limit of 64, and 256
    // is one past the 255 that other tests here use for Text.
    std::vector<Case> cases{
        {table("A", {inc}), "increment 2"},
        {table("A", {designColumn("x", ColumnType::Text, 256)}), "size 256"},
        {table("A", {designColumn("x", ColumnType::Long), designColumn("X", ColumnType::Long)}),
         "two columns"},
        {table("MSysObjects", {designColumn("x", ColumnType::Long)}), "system catalogue"},
        {table("A.B", {designColumn("x", ColumnType::Long)}), "names cannot"},
        {table("A", {}), "no columns"},
        {table(std::string(65, 'n'), {designColumn("x", ColumnType::Long)}), "longer than 64"},
    };
    // Jet 3 lacks Decimal, and its code page lacks the Greek capital omega, so both designs are
    // added for that version.
    if (!jet4()) {
        cases.push_back({table("A", {designColumn("d", ColumnType::Numeric)}), "no Decimal"});
        cases.push_back({table("Ω", {designColumn("x", ColumnType::Long)}), "U+03A9"});
    }
    for (const auto& c : cases) {
        try {
            w.createTable(c.design);
            ADD_FAILURE() << "accepted a table that should fail with " << c.expected;
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A was used by several refused designs, so this call also shows that a refusal does not
    // reserve the name. The next line then expects a to clash with A: table names are compared
    // without regard to case.
    w.createTable(table("A", {designColumn("x", ColumnType::Long)}));
    EXPECT_THROW(w.createTable(table("a", {designColumn("x", ColumnType::Long)})), JetError);
    w.close();
    EXPECT_EQ(velunder::test::oracle::mdbReaderTables(path), "A\n");
}

// The append that would pass the size limit is refused; the file keeps every earlier row.
TEST_P(WriterVersions, SizeLimitRefusesTheAppendAndKeepsTheFile) {
    VELUNDER_REQUIRE_ORACLE();
    WriterOptions options;
    // Lowers the limit to 400 pages, so the refusal comes after hundreds of rows at most instead
    // of gigabytes. The message still names the format's own limit, 2 GB or 1 GB, which the check
    // below looks for.
    options.maxPages = 400;
    TableDesign t;
    t.name = "Full";
    t.columns = {designColumn("N", ColumnType::Long), designColumn("Blob", ColumnType::Ole)};
    auto path = freshTempPath("velunder-jet-writer", "limit" + suffix());
    int32_t added = 0;
    std::string error;
    {
        DatabaseWriter w(path, GetParam(), options);
        size_t h = w.createTable(t);
        try {
            // No end condition: the loop leaves through the JetError. added goes up after
            // appendRow has returned, so it counts the accepted rows and is not raised by the
            // refused one; the last stored row has N equal to added - 1.
            for (;; ++added) {
                w.appendRow(h, std::vector<Value>{added, pattern(3000, uint32_t(added))});
            }
        } catch (const JetError& e) {
            error = e.what();
        }
        // close has to succeed after the refusal, with the pages it still needs to write kept
        // within the same limit: 400 times 4096 is 1638400 bytes, 400 times 2048 is 819200.
        w.close();
    }
    EXPECT_NE(error.find(jet4() ? "2 GB" : "1 GB"), std::string::npos) << error;
    EXPECT_GT(added, 50);
    expectConsistent(path);
    EXPECT_LE(std::filesystem::file_size(path), 400u * (jet4() ? 4096 : 2048));
    auto got = mdbReaderRows(path, "Full");
    ASSERT_EQ(got.size(), size_t(added));
    EXPECT_EQ(got.back()["Blob"]["$binary"], base64(pattern(3000, uint32_t(added - 1))));
}

// Many columns (a definition over several pages) and many rows (maps in reference form).
TEST_P(WriterVersions, WideTableOverManyPages) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Wide";
    // The types go round by column number: 252 is a Long, 253 a Text, 254 a Double, so the last
    // three columns, which are looked at below, have one of each. The size of 4 for Text matches
    // the values, since r % 10000 has at most four digits.
    for (int i = 0; i < 255; ++i) {
        t.columns.push_back(designColumn(
            "Column number " + std::to_string(i),
            i % 3 == 0 ? ColumnType::Long : (i % 3 == 1 ? ColumnType::Text : ColumnType::Double),
            4));
    }
    const int rows = jet4() ? 3000 : 4000;
    auto path = freshTempPath("velunder-jet-writer", "wide" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        size_t h = w.createTable(t);
        std::vector<Value> row(255);
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < 255; ++i) {
                if (i % 3 == 0) {
                    // The value names both row and column: row 1234, column 252 holds 1234252, so
                    // a value that slipped to a neighbouring row or column would be recognisable.
                    // The largest, about 4 million, is well within int32_t.
                    row[size_t(i)] = int32_t(r * 1000 + i);
                } else if (i % 3 == 1) {
                    row[size_t(i)] = std::to_string(r % 10000);
                } else {
                    row[size_t(i)] = r + i / 1000.0;
                }
            }
            w.appendRow(h, row);
        }
        w.close();
    }
    expectConsistent(path);
    // More data pages than an inline map covers.
    EXPECT_GT(std::filesystem::file_size(path) / (jet4() ? 4096 : 2048), 1100u);
    auto got = mdbReaderRows(path, "Wide");
    ASSERT_EQ(got.size(), size_t(rows));
    EXPECT_EQ(got[1234]["Column number 252"], 1234 * 1000 + 252);
    EXPECT_EQ(got.back()["Column number 253"], std::to_string((rows - 1) % 10000));
    EXPECT_EQ(mdbTool("mdb-count", path, "Wide"), std::to_string(rows) + "\n");
    std::string schema = mdbTool("mdb-schema", path);
    EXPECT_NE(schema.find("[Column number 254]"), std::string::npos);
}

// Table names with accented letters, ligatures and (where the file holds UTF-16) emoji enter
// the catalogue in every version; the one name an Access 97 catalogue cannot key is refused by
// the table's name, not by the catalogue's column.
TEST_P(WriterVersions, UnicodeTableNamesEnterTheCatalog) {
    // UTF-8 bytes for Tâble Ünïcode and Straße-1. The literals are broken after an escape where
    // the next letter is a hexadecimal digit, as b, c and e are, since the escape would otherwise
    // take it in.
    std::vector<std::string> names{
        "T\xC3\xA2"
        "ble \xC3\x9Cn\xC3\xAF"
        "code",
        "Stra\xC3\x9F"
        "e-1"};
    if (jet4()) {
        names.push_back("\xC5\x92uvre \xC3\xA9t\xC3\xA9");
        names.push_back("Emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    }
    auto path = freshTempPath("velunder-jet-writer", "names" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        for (const auto& n : names) {
            TableDesign t;
            t.name = n;
            t.columns = {designColumn("x", ColumnType::Long)};
            w.createTable(t);
        }
        // The refused table must leave the writer able to close, and must be missing from the list
        // read back: got is compared with names, which does not hold it.
        if (!jet4()) {
            TableDesign t;
            t.name = "\xC3\x86\xC3\xA9";  // Æ before é: no key Access 97 wrote shows it
            t.columns = {designColumn("x", ColumnType::Long)};
            try {
                w.createTable(t);
                ADD_FAILURE() << "took a table name without a catalogue key";
            } catch (const JetError& e) {
                EXPECT_NE(std::string(e.what()).find("table name '" + t.name + "'"),
                          std::string::npos)
                    << e.what();
            }
        }
        w.close();
    }
    expectConsistent(path);
    std::vector<std::string> got = Database::open(path.string()).tableNames();
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // catalogue returns the tables.
    std::sort(got.begin(), got.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(got, names);
}

// Runs each WriterVersions test, those further down included, for four versions. The format id
// becomes the last part of the test name, so it must be unique among them and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Jet, WriterVersions,
                         ::testing::Values(JetVersion::Jet4, JetVersion::Jet3, JetVersion::Ace12,
                                           JetVersion::Ace16),
                         [](const auto& info) { return std::string(Format::of(info.param).id); });

// Long values that leave the row share LVAL pages, whatever the rows around them do.
TEST(DatabaseWriterLongValues, OutOfRowValuesSharePages) {
    TableDesign t;
    t.name = "Shared";
    t.columns = {designColumn("Text", ColumnType::Text, 200),
                 designColumn("Memo", ColumnType::Memo)};
    auto path = freshTempPath("velunder-jet-writer", "shared.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet4);
        size_t h = w.createTable(t);
        for (int i = 0; i < 2000; ++i) {
            // Every fortieth row has a memo, 2000 / 40 = 50 in all, spread out so that pages of
            // rows fill up between them. The letter changes with the row: 1960 % 26 is 10, so row
            // 1960 holds k.
            Value memo = i % 40 == 0 ? Value(std::string(500, char('a' + i % 26))) : Value(Null{});
            w.appendRow(h, std::vector<Value>{repeatText("row text ", 100), memo});
        }
        w.close();
    }
    // About 60 pages of rows and 50 values of 502 bytes, 8 to a page: 7 LVAL pages, not 50.
    EXPECT_LT(std::filesystem::file_size(path), 100u * 4096);
    auto got = mdbReaderRows(path, "Shared");
    ASSERT_EQ(got.size(), 2000u);
    EXPECT_EQ(got[1960]["Memo"], std::string(500, char('a' + 1960 % 26)));
}

// A file too large for an inline global map gets a reference map on page 1.
TEST(DatabaseWriterMaps, LargeJet3FileHasReferenceGlobalMap) {
    TableDesign t;
    t.name = "Big rows";
    for (int i = 0; i < 7; ++i) {
        t.columns.push_back(designColumn("T" + std::to_string(i), ColumnType::Text, 255));
    }
    const int rows = 17000;  // one row per 2 KB page: more pages than an inline map row covers
    auto path = freshTempPath("velunder-jet-writer", "global3.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet3);
        size_t h = w.createTable(t);
        std::vector<Value> row(7);
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < 7; ++i) {
                row[size_t(i)] = repeatText(std::to_string(r) + " ", 255);
            }
            w.appendRow(h, row);
        }
        w.close();
    }
    auto bytes = readFile(path);
    ASSERT_GT(bytes.size(), 2 * 2048u);
    // Page 1, row 0 (its offset is the first entry of the row table at byte 10).
    size_t row0 = size_t(bytes[2048 + 10] | (bytes[2048 + 11] << 8)) & 0x1FFF;
    // The first byte of the map row gives its form: 1 stands for the reference form. The mask
    // above keeps the low 13 bits of the entry, enough for an offset inside a 2048-byte page.
    EXPECT_EQ(bytes[2048 + row0], 1) << "global map is not in reference form";
    expectConsistent(path);
    EXPECT_EQ(mdbTool("mdb-count", path, "'Big rows'"), std::to_string(rows) + "\n");
    auto tools = mdbJsonRows(path, "Big rows");
    ASSERT_EQ(tools.size(), size_t(rows));
    EXPECT_EQ(tools.back()["T6"], repeatText(std::to_string(rows - 1) + " ", 255));
}

// Index definitions are built at close: one entry per indexed row, none for an all-null row of
// an index that ignores nulls, generated autonumbers keyed by their value; our check walks them.
TEST_P(WriterVersions, IndexesAreBuiltAtClose) {
    TableDesign t;
    t.name = "Indexed";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Code", ColumnType::Text, 10),
                 designColumn("Ref", ColumnType::Guid), designColumn("Score", ColumnType::Double)};
    // Id and Ref are both generated from the Null values below: Id counts from 1 to 3000, Ref gets
    // GUIDs that the writer makes.
    t.columns[0].autoIncrement = true;
    t.columns[2].autoIncrement = true;
    // Covers a primary key, an index that leaves out null entries, one over generated values and
    // one over two columns in which Score repeats, since i % 100 gives each value thirty times.
    t.indexes = {
        IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true},
        IndexDesign{"Code", {{"Code", true}}, false, true, true, false},
        IndexDesign{"Ref", {{"Ref", true}}, false, false, false, false},
        IndexDesign{"ScoreCode", {{"Score", false}, {"Code", true}}, false, false, false, false}};
    auto path = freshTempPath("velunder-jet-writer", "indexed" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        size_t h = w.createTable(t);
        for (int i = 0; i < 3000; ++i) {
            // Rows 0, 7, 14 up to 2996 have no code, 429 of 3000. The Code index leaves them out,
            // so it is expected to count 2571 different entries further down, while the primary
            // key counts 3000.
            Value code = i % 7 == 0 ? Value(Null{}) : Value("c" + std::to_string(i));
            w.appendRow(h, std::vector<Value>{Null{}, code, Null{}, double(i % 100)});
        }
        w.close();
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    TableDef def = db.tableDef("Indexed");
    ASSERT_EQ(def.indexes.size(), 4u);
    ASSERT_EQ(def.realIndexes.size(), 4u);
    EXPECT_EQ(def.realIndexes[0].uniqueEntries, 3000u);
    EXPECT_EQ(def.realIndexes[1].uniqueEntries, 3000u - 429);  // rows with a code
    EXPECT_EQ(def.lastAutoNumber, 3000u);
}

// The key of an indexed text is made from the text the row stores, converted once: our check
// makes every key again from the text it reads back, so a key from the wrong or a stale
// conversion (a null or a short ASCII text between others, an astral character across the end
// of the indexed part) shows as an entry out of place.
TEST_P(WriterVersions, TextKeysComeFromTheStoredText) {
    TableDesign t;
    t.name = "Keyed";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Name", ColumnType::Text, 255),
                 designColumn("Notes", ColumnType::Memo)};
    t.indexes = {
        IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true},
        IndexDesign{"NameDown", {{"Name", false}, {"Id", true}}, false, false, false, false},
        IndexDesign{"Notes", {{"Notes", true}}, false, false, false, false}};
    // Short, null, accented and long values stand next to each other, so each conversion follows
    // one of another kind and a leftover from the one before would show. The text with NULs is
    // given its length 5, since a plain literal would end at the first NUL.
    std::vector<Value> texts{std::string("ab"),        std::string("plain ascii"), Null{},
                             std::string("Größe äöü"), std::string("a\0b\0c", 5),  std::string("x"),
                             repeatText("Grüße ", 300)};
    if (jet4()) {
        texts.push_back(std::string("Ωμέγα κλειδί"));
        // The emoji sits after 254 letters, so its surrogate pair takes UTF-16 units 255 and 256.
        // In UTF-8 the whole text is 254 + 4 + 40 = 298 bytes, above the 290 at which the loop
        // below shortens the name.
        texts.push_back(repeatText("z", 254) + "\xF0\x9F\x98\x80" + repeatText("y", 40));
    } else {
        texts.push_back(std::string("€ ‰ • — naïve"));
    }
    auto path = freshTempPath("velunder-jet-writer", "textkeys" + suffix());
    {
        DatabaseWriter w(path, GetParam());
        size_t h = w.createTable(t);
        int32_t id = 0;
        // Three rounds put each text in the indexes three times, and let the first follow the
        // last. Id keeps counting, so the NameDown keys, which end in Id, stay distinct, while the
        // Notes index has to take equal keys.
        for (int round = 0; round < 3; ++round) {
            for (const Value& v : texts) {
                const auto* s = std::get_if<std::string>(&v);
                // Name holds 255 characters, so a text of more than 290 bytes goes in as its first
                // 250 bytes, while Notes gets it whole. The cut splits no character in the long
                // texts above: 250 falls after Gr in one and among the letters z in the other.
                Value name = s && s->size() > 290 ? Value(s->substr(0, 250)) : v;
                w.appendRow(h, std::vector<Value>{++id, name, v});
            }
        }
        w.close();
    }
    expectConsistent(path);
}

// Access 2016 files keep a bigint exactly as Large Number, keyed in its index; the older
// versions have no such type and refuse the column by name. Text columns of new ACE files name
// the order their keys are in: the Access 2010 General order from 2010 on, the older one in
// Access 2007 files.
TEST(DatabaseWriterAce, LargeNumberAndTheSortOrderOfEachVersion) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Big";
    t.columns = {designColumn("N", ColumnType::BigInt), designColumn("Name", ColumnType::Text, 20)};
    t.indexes = {IndexDesign{"PrimaryKey", {{"N", true}}, true, true, false, true},
                 IndexDesign{"Name", {{"Name", true}}, false, false, false, false}};
    for (JetVersion v : {JetVersion::Jet4, JetVersion::Ace12}) {
        auto path = freshTempPath("velunder-jet-writer", std::string("nobig") + Format::of(v).id);
        DatabaseWriter w(path, v);
        try {
            w.createTable(t);
            ADD_FAILURE() << Format::of(v).id << " took a Large Number column";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find("column 'N' of table 'Big': Access 20"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("no Large Number type"), std::string::npos)
                << e.what();
        }
        w.discard();
    }
    // The ends of the range, the values around zero, and 2 to the power 32, which would read as 0
    // if the upper half were lost.
    const std::vector<int64_t> values{INT64_MIN, -1, 0, 1, INT64_MAX, 4294967296};
    auto path = freshTempPath("velunder-jet-writer", "big16.accdb");
    {
        DatabaseWriter w(path, JetVersion::Ace16);
        size_t h = w.createTable(t);
        for (int64_t n : values) {
            w.appendRow(h, std::vector<Value>{n, "Ärger " + std::to_string(n % 7)});
        }
        // The value 0 is already in the unique primary key, so the append itself is refused, not
        // the close. The row count below shows that the refused row was not stored.
        EXPECT_THROW(w.appendRow(h, std::vector<Value>{int64_t(0), std::string("again")}),
                     JetError);
        w.close();
    }
    expectConsistent(path);
    auto got = mdbReaderRows(path, "Big");
    ASSERT_EQ(got.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(got[i]["N"].get<int64_t>(), values[i]) << "row " << i;
    }
    // mdbtools reads the rows but not Large Number values (it names the type Unknown_0013).
    auto tools = mdbJsonRows(path, "Big");
    ASSERT_EQ(tools.size(), values.size());
    // INT64_MIN % 7 is -1 in C++, where the remainder takes the sign of the dividend, so the first
    // name is Ärger -1.
    EXPECT_EQ(tools[0]["Name"], "Ärger " + std::to_string(INT64_MIN % 7));

    for (auto [v, order] : {std::pair{JetVersion::Ace12, kSortVersionGeneralLegacy},
                            std::pair{JetVersion::Ace16, kSortVersionGeneral2010}}) {
        auto file = freshTempPath("velunder-jet-writer",
                                  std::string("order") + Format::of(v).id + ".accdb");
        TableDesign named;
        named.name = "Named";
        named.columns = {designColumn("Name", ColumnType::Text, 20),
                         designColumn("Id", ColumnType::Long)};
        named.indexes = {IndexDesign{"Name", {{"Name", true}}, false, false, false, false}};
        {
            DatabaseWriter w(file, v);
            size_t h = w.createTable(named);
            // Texts whose places depend on the sort order: an accented letter, digits, a leading
            // space. They are added out of order, and the check of the file walks the index.
            for (const char* s : {"zebra", "Äpfel", "apple", "10", "9", " space"}) {
                w.appendRow(h, std::vector<Value>{std::string(s), int32_t(1)});
            }
            w.close();
        }
        expectConsistent(file);
        Database db = Database::open(file.string());
        EXPECT_EQ(db.version(), v);
        EXPECT_EQ(db.tableDef("Named").columns[0].sortVersion, order) << Format::of(v).id;
        for (const auto& c : db.tableDef("MSysObjects").columns) {
            if (c.type == ColumnType::Text) {
                EXPECT_EQ(c.sortVersion, order) << Format::of(v).id << " " << c.name;
            }
        }
    }
}

// Date/Time Extended: Access 2007 files refuse it, an Access 2016 file becomes an Access 2019
// one (Access 2016 files have no such type), and every value from 0001-01-01 to the last 100 ns
// of 9999 reads back exactly, in our reader and mdb-reader, under an index either way.
TEST(DatabaseWriterAce, DateTimeExtendedMakesAnAccess2019File) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Times";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("At", ColumnType::DateTimeExt)};
    t.indexes = {IndexDesign{"AtUp", {{"At", true}}, false, false, false, false},
                 IndexDesign{"AtDown", {{"At", false}}, false, false, false, false}};
    {
        auto path = freshTempPath("velunder-jet-writer", "noext12.accdb");
        DatabaseWriter w(path, JetVersion::Ace12);
        // The refusal must come at createTable and leave the version as it was: an Access 2007
        // file is not raised to a newer one.
        EXPECT_THROW(w.createTable(t), JetError);
        EXPECT_EQ(w.version(), JetVersion::Ace12);
        w.discard();
    }
    // Each value is days since 0001-01-01, seconds of the day and units of 100 ns: 45296 seconds
    // are 12 h 34 min 56 s, and 10 units are one microsecond, .0000010. Day 3652058 is 9999-12-31,
    // the last day taken, and day 693593 is the zero of the older date type.
    const std::vector<std::pair<DateTimeExt, std::string>> values{
        {{0, 0, 0, 7}, "0001-01-01 00:00:00.0000000"},
        {{3652058, 86399, 9999999, 7}, "9999-12-31 23:59:59.9999999"},
        {{737592, 45296, 1234567, 7}, "2020-06-17 12:34:56.1234567"},
        {{693593, 0, 10, 7}, "1899-12-30 00:00:00.0000010"},
    };
    auto path = freshTempPath("velunder-jet-writer", "ext16.accdb");
    {
        DatabaseWriter w(path, JetVersion::Ace16);
        TableDesign plain;
        plain.name = "Plain";
        plain.columns = {designColumn("Id", ColumnType::Long)};
        // A table without the new type leaves the file at Access 2016; the version changes when
        // the table with the Date/Time Extended column is created, not at the first row or at
        // close.
        w.createTable(plain);
        EXPECT_EQ(w.version(), JetVersion::Ace16);
        size_t h = w.createTable(t);
        EXPECT_EQ(w.version(), JetVersion::Ace17);
        int32_t id = 0;
        for (const auto& [v, text] : values) {
            w.appendRow(h, std::vector<Value>{++id, v});
        }
        w.appendRow(h, std::vector<Value>{++id, Null{}});
        try {
            // Day 3652059 is one past the last day. The refused row is not stored, so mdb-reader
            // finds the values plus the null row and no more.
            w.appendRow(h, std::vector<Value>{++id, DateTimeExt{3652059, 0, 0, 7}});
            ADD_FAILURE() << "a day after 9999-12-31 was taken";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find("column 'At' of table 'Times'"), std::string::npos)
                << e.what();
        }
        w.close();
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    EXPECT_EQ(db.version(), JetVersion::Ace17);
    std::vector<Value> row;
    RowCursor rows = db.rows(db.tableDef("Times"));
    for (const auto& [v, text] : values) {
        ASSERT_TRUE(rows.next(row));
        EXPECT_EQ(std::get<DateTimeExt>(row[1]), v) << text;
    }
    auto got = mdbReaderRows(path, "Times");
    ASSERT_EQ(got.size(), values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        // mdb-reader: "YYYY.MM.DD HH:MM:SS" and nine fraction digits
        std::string theirs = got[i]["At"].get<std::string>();
        // Turns the two dots of the date into hyphens, at positions 4 and 7 of YYYY.MM.DD. The
        // expected text has seven fraction digits, so two zeros are added to reach nine.
        theirs[4] = theirs[7] = '-';
        EXPECT_EQ(theirs, values[i].second + "00");
    }
    EXPECT_TRUE(got.back()["At"].is_null());
}

// A password on a new .accdb file encrypts every page but the header with the Office agile
// encryption, under keys made afresh for each file: our reader and mdb-reader open it with the
// password only, and two files of the same rows and password share no encrypted page.
TEST(DatabaseWriterAce, PasswordEncryptsThePagesWithFreshKeysPerFile) {
    VELUNDER_REQUIRE_ORACLE();
    TableDesign t;
    t.name = "Secret";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Note", ColumnType::Memo)};
    t.indexes = {IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true}};
    const std::string password = "Pässwort mit Leerzeichen; und \"Zeichen\"";
    std::vector<std::filesystem::path> files;
    for (const char* name : {"secret1.accdb", "secret2.accdb"}) {
        auto path = freshTempPath("velunder-jet-writer", name);
        WriterOptions options;
        options.password = password;
        DatabaseWriter w(path, JetVersion::Ace16, options);
        size_t h = w.createTable(t);
        // The notes grow from 20 to 6000 characters, so the longest exceed a 4096-byte page and
        // long-value pages are among the encrypted ones.
        for (int32_t i = 1; i <= 300; ++i) {
            w.appendRow(h, std::vector<Value>{i, std::string(20 * size_t(i), 'x')});
        }
        w.close();
        files.push_back(path);
    }
    for (const auto& path : files) {
        Database db = Database::open(path.string(), {.password = password});
        for (const auto& problem : checkDatabase(db).problems) {
            ADD_FAILURE() << path << ": " << problem;
        }
        EXPECT_EQ(db.tableDef("Secret").rowCount, 300u);
        EXPECT_EQ(db.officePassword(), password);
        for (std::optional<std::string> wrong :
             {std::optional<std::string>{}, std::optional<std::string>{"password"}}) {
            EXPECT_THROW(Database::open(path.string(), {.password = wrong}), JetError);
        }
        const std::string rows = velunder::test::oracle::mdbReaderAllTables(path, password);
        EXPECT_NE(rows.find("{\"Id\":300,\"Note\":\"" + std::string(6000, 'x') + "\"}"),
                  std::string::npos);
    }
    const auto a = readFile(files[0]);
    const auto b = readFile(files[1]);
    // The page loop reads both files at the same offsets, so the sizes must agree. It starts at
    // page 1, as page 0 is the header, which is not encrypted.
    ASSERT_EQ(a.size(), b.size());
    // Every page after the header differs, and none holds the plain text.
    for (size_t page = 1; page < a.size() / 4096; ++page) {
        EXPECT_FALSE(std::equal(a.begin() + long(page * 4096), a.begin() + long(page * 4096 + 4096),
                                b.begin() + long(page * 4096)))
            << "page " << page;
    }
    EXPECT_EQ(std::search(a.begin(), a.end(), std::begin("xxxxxxxxxxxxxxxx"),
                          std::end("xxxxxxxxxxxxxxxx") - 1),
              a.end());
    // A password the encryption cannot take is refused before anything is written.
    WriterOptions tooLong;
    tooLong.password = std::string(256, 'p');
    // The constructor itself throws for the 256 characters, before a table or a row could be
    // given.
    EXPECT_THROW(DatabaseWriter(freshTempPath("velunder-jet-writer", "long.accdb"),
                                JetVersion::Ace12, tooLong),
                 JetError);
}

// Calculated columns of every result type keep their stored results, each decimal with its own
// scale (magnitudes past 96 bits too), and say what they are: our reader sees the expression and
// result type, the independent readers open the file. Access 2007 files have no such columns.
TEST(DatabaseWriterAce, CalculatedColumnsKeepTheirResults) {
    VELUNDER_REQUIRE_ORACLE();
    auto calculated = [](const std::string& name, ColumnType type, const std::string& e) {
        ColumnDesign c = designColumn(name, type);
        c.expression = e;
        return c;
    };
    TableDesign t;
    t.name = "Calc";
    t.columns = {designColumn("Id", ColumnType::Long),
                 calculated("Text", ColumnType::Text, "[Id] & \"x\""),
                 calculated("Long Text", ColumnType::Memo, "String(300, \"é\")"),
                 calculated("Flag", ColumnType::Boolean, "[Id]>1"),
                 calculated("Twice", ColumnType::Long, "[Id]*2"),
                 calculated("Half", ColumnType::Double, "[Id]/2"),
                 calculated("Money", ColumnType::Currency, "CCur([Id])"),
                 calculated("When", ColumnType::DateTime, "Date()"),
                 calculated("Exact", ColumnType::Numeric, "CDec([Id])/3")};
    auto decimal = [](bool negative, std::array<uint32_t, 4> m, uint8_t scale) {
        StoredDecimal d;
        d.negative = negative;
        d.magnitude = m;
        d.scale = scale;
        return d;
    };
    // The results are given and not worked out: Twice is [Id]*2, yet row 2 holds -4 for Id 2, and
    // that must come back. The three decimals have scales 1, 28 and 0 in one column, and the last
    // uses the fourth word, so it is above 2 to the power 96.
    const std::vector<std::vector<Value>> rows{
        {int32_t(1), std::string("1x"), repeatText("é", 300), false, int32_t(2), 0.5,
         Currency{10000}, DateTime{45000.25}, decimal(false, {5, 0, 0, 0}, 1)},
        {int32_t(2), std::string("Grüße ✓"), std::string(), true, int32_t(-4), -1.25,
         Currency{-123456789}, DateTime{1.5}, decimal(true, {0xFFFFFFFF, 0xFFFFFFFF, 7, 0}, 28)},
        {int32_t(3), Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
         decimal(false, {1, 2, 3, 4}, 0)},
    };
    {
        DatabaseWriter w(freshTempPath("velunder-jet-writer", "calc12.accdb"), JetVersion::Ace12);
        try {
            w.createTable(t);
            ADD_FAILURE() << "an Access 2007 file took a calculated column";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find("column 'Text' of table 'Calc': Access 2007 files "
                                                 "have no calculated columns"),
                      std::string::npos)
                << e.what();
        }
        w.discard();
    }
    auto path = freshTempPath("velunder-jet-writer", "calc16.accdb");
    {
        DatabaseWriter w(path, JetVersion::Ace16);
        size_t h = w.createTable(t);
        for (const auto& row : rows) {
            w.appendRow(h, row);
        }
        w.close();
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    const TableDef def = db.tableDef("Calc");
    // Starts at 1, since Id is an ordinary column. The loop relies on the definition read back
    // having the columns in the order of the design.
    for (size_t i = 1; i < t.columns.size(); ++i) {
        const ColumnDef& c = def.columns[i];
        EXPECT_TRUE(c.isCalculated()) << c.name;
        EXPECT_EQ(c.type, t.columns[i].type) << c.name;
        const Property* e = findProperty(c.properties, "Expression");
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(std::get<std::string>(e->value), *t.columns[i].expression);
    }
    RowCursor cursor = db.rows(def);
    std::vector<Value> got;
    for (const auto& row : rows) {
        ASSERT_TRUE(cursor.next(got));
        for (size_t i = 0; i < row.size(); ++i) {
            // An empty text result reads back as the empty text; a null one as null.
            EXPECT_EQ(got[i], row[i])
                << def.columns[i].name << " of row " << std::get<int32_t>(row[0]);
        }
    }
    EXPECT_FALSE(cursor.next(got));
    // The other readers are asked for the number of rows, not for the calculated values.
    EXPECT_EQ(mdbReaderRows(path, "Calc").size(), rows.size());
    EXPECT_EQ(mdbJsonRows(path, "Calc").size(), rows.size());
}

// A complex column needs its table of values: without one the file is not made, and the
// table of values must be a table of the file, the column a complex one.
TEST(DatabaseWriterAce, ComplexColumnWithoutItsValuesLeavesNoFile) {
    TableDesign owner;
    owner.name = "Owner";
    owner.columns = {designColumn("Id", ColumnType::Long),
                     designColumn("Files", ColumnType::Complex)};
    TableDesign values;
    values.name = "f_0123456789ABCDEF0123456789ABCDEF_Files";
    values.objectFlags = int32_t(0x800A0000);
    values.columns = {designColumn("_Files", ColumnType::Long),
                      designColumn("Value", ColumnType::Text)};
    values.columns[0].complexFlags = kColumnExtComplexOwner;
    auto path = freshTempPath("velunder-jet-writer", "complex.accdb");
    {
        DatabaseWriter w(path, JetVersion::Ace16);
        size_t o = w.createTable(owner);
        size_t v = w.createTable(values);
        // Id exists but is not a complex column, so it cannot be given a table of values.
        EXPECT_THROW(w.addComplexColumn(o, "Id", v, "MSysComplexType_Text"), JetError);
        // Here the column is right, but the file has no type table of the given name. Neither
        // failed call may count as having linked Files, or the close below would succeed.
        EXPECT_THROW(w.addComplexColumn(o, "Files", v, "MSysComplexType_Nothing"), JetError);
        // The row itself is accepted with a complex id; that the table of values is missing comes
        // out at close.
        w.appendRow(o, std::vector<Value>{int32_t(1), ComplexId{1}});
        try {
            w.close();
            ADD_FAILURE() << "a complex column without its values was written";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          "complex column 'Files' of table 'Owner' was given no table of values"),
                      std::string::npos)
                << e.what();
        }
    }
    // Checked after the writer is destroyed: neither the failed close nor the destructor may leave
    // the file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        DatabaseWriter w(path, JetVersion::Jet4);
        EXPECT_THROW(w.createTable(owner), JetError);
        w.discard();
    }
}

// Access's object storage column (type code 0x11): each value fills the column's whole length
// in the row's fixed part and reads back byte for byte; a value of another size is refused
// rather than padded or cut, and only a Binary column can be one.
TEST(DatabaseWriterObjectStorage, ValuesOfTheWholeLengthReadBack) {
    TableDesign t;
    t.name = "Storage";
    ColumnDesign data = designColumn("Data", ColumnType::Binary, 3992);
    data.objectStorage = true;
    t.columns = {data, designColumn("ID", ColumnType::Long)};
    const Bytes full = pattern(3992, 7);
    auto path = freshTempPath("velunder-jet-writer", "storage.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet4);
        size_t h = w.createTable(t);
        w.appendRow(h, std::vector<Value>{full, int32_t(0)});
        // Null is allowed although the value has a fixed length; it must read back as null, not as
        // 3992 zero bytes.
        w.appendRow(h, std::vector<Value>{Null{}, int32_t(1)});
        // One byte less and one more than the column's length are both refused with a message that
        // gives the exact length. The refused rows use ID 2, which must not turn up below.
        for (const Bytes& wrong : {Bytes(3991, 1), Bytes(3993, 1)}) {
            try {
                w.appendRow(h, std::vector<Value>{wrong, int32_t(2)});
                ADD_FAILURE() << wrong.size() << " bytes were taken";
            } catch (const JetError& e) {
                EXPECT_NE(std::string(e.what()).find("exactly 3992 bytes"), std::string::npos)
                    << e.what();
            }
        }
        TableDesign text = t;
        text.name = "Other";
        text.columns[0].type = ColumnType::Text;
        EXPECT_THROW(w.createTable(text), JetError);
        w.close();
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    const TableDef def = db.tableDef("Storage");
    EXPECT_EQ(def.columns[0].typeCode, 0x11);
    EXPECT_TRUE(def.columns[0].isFixed());
    EXPECT_EQ(def.columns[0].length, 3992);
    std::vector<Value> row;
    RowCursor rows = db.rows(def);
    ASSERT_TRUE(rows.next(row));
    EXPECT_EQ(std::get<Bytes>(row[0]), full);
    // The second row is the null one; its ID of 1 shows that the column after the null value is
    // still found.
    ASSERT_TRUE(rows.next(row));
    EXPECT_TRUE(std::holds_alternative<Null>(row[0]));
    EXPECT_EQ(std::get<int32_t>(row[1]), 1);
    EXPECT_FALSE(rows.next(row));
    // mdb-export shows nothing under Data for either row, so this line compares the header, the
    // IDs and the row count.
    EXPECT_EQ(mdbTool("mdb-export", path, "Storage"), "Data,ID\n,0\n,1\n");
}
