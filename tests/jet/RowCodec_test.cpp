// Row and value decoding on hand-built rows: the Jet 3 jump table (real and dummy entries),
// rows written before a column was added, deleted-column holes, yes/no in the null mask,
// compressed Unicode, and the byte orders of GUID, decimal and currency.

#include <gtest/gtest.h>

#include "jet/format/JetError.h"
#include "jet/page/PageFile.h"
#include "jet/table/RowCodec.h"
#include "jet/text/CodePage.h"
#include "jet/value/FixedValue.h"

using namespace velunder::jet;

namespace {

ColumnDef column(const char* name, ColumnType type, uint16_t number, bool fixed,
                 uint16_t varIndex = 0, uint16_t fixedOffset = 0, uint16_t length = 0) {
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.typeCode = static_cast<uint8_t>(type);
    c.number = number;
    c.flags = fixed ? kColumnFixed : 0;
    c.varIndex = varIndex;
    c.fixedOffset = fixedOffset;
    c.length = length;
    return c;
}

std::vector<Value> decode(const TableDef& t, const Format& f, const std::vector<uint8_t>& row) {
    TextDecoder text(f.version == JetVersion::Jet4, 1252);
    RowDecoder d(t, f, text);
    PageFile none = PageFile::fromBytes({});
    LongValueReader lv(none, f);
    std::vector<Value> out;
    d.decode(row, lv, out);
    return out;
}

}  // namespace

TEST(RowCodec, Jet3JumpTableWithRealAndDummyEntries) {
    TableDef t;
    t.columns = {column("a", ColumnType::Text, 0, false, 0),
                 column("b", ColumnType::Text, 1, false, 1)};

    // 307 bytes: a (200 bytes) and b (100 bytes) put EOD at 301, past the 256 boundary; the
    // one jump entry names offset 2 (EOD) as the first one at or beyond it.
    std::vector<uint8_t> row(307, 0);
    row[0] = 2;
    for (int i = 1; i < 201; ++i)
        row[i] = 'a';
    for (int i = 201; i < 301; ++i)
        row[i] = 'b';
    row[301] = 301 - 256;  // EOD
    row[302] = 201;        // b
    row[303] = 1;          // a
    row[304] = 2;          // jump entry
    row[305] = 2;          // variable count
    row[306] = 0x03;       // null mask
    auto v = decode(t, kJet3Format, row);
    EXPECT_EQ(std::get<std::string>(v[0]), std::string(200, 'a'));
    EXPECT_EQ(std::get<std::string>(v[1]), std::string(100, 'b'));

    // 260 bytes whose data ends at 255: the jump byte is a dummy (0xFF) and must be ignored.
    std::vector<uint8_t> shortRow(260, 0);
    shortRow[0] = 1;
    for (int i = 1; i < 255; ++i)
        shortRow[i] = 'x';
    shortRow[255] = 255;  // EOD
    shortRow[256] = 1;    // a
    shortRow[257] = 0xFF;
    shortRow[258] = 1;
    shortRow[259] = 0x01;
    TableDef one;
    one.columns = {column("a", ColumnType::Text, 0, false, 0)};
    auto w = decode(one, kJet3Format, shortRow);
    EXPECT_EQ(std::get<std::string>(w[0]), std::string(254, 'x'));
}

TEST(RowCodec, Jet4RowsOlderThanTheirColumns) {
    // Columns 0 (Long), 1 (Text), 3 (Long, added later; column 2 was deleted), 4 (yes/no).
    TableDef t;
    t.columns = {column("id", ColumnType::Long, 0, true, 0, 0, 4),
                 column("name", ColumnType::Text, 1, false, 0),
                 column("late", ColumnType::Long, 3, true, 0, 4, 4),
                 column("flag", ColumnType::Boolean, 4, true)};

    // Written when the table had columns 0-2: count 3, fixed area of 4 bytes, one var column.
    std::vector<uint8_t> old = {3, 0, 42, 0, 0, 0, 'h', 0, 'i', 0, 10, 0, 6, 0, 1, 0, 0x03};
    auto v = decode(t, kJet4Format, old);
    EXPECT_EQ(std::get<int32_t>(v[0]), 42);
    EXPECT_EQ(std::get<std::string>(v[1]), "hi");
    EXPECT_TRUE(isNull(v[2]));
    EXPECT_EQ(std::get<bool>(v[3]), false);

    // Written after: count 5, both fixed columns, yes/no true through its null-mask bit.
    std::vector<uint8_t> now = {5, 0,   7, 0,  0, 0,  9, 0, 0, 0,   'o',
                                0, 'k', 0, 14, 0, 10, 0, 1, 0, 0x1B};
    auto w = decode(t, kJet4Format, now);
    EXPECT_EQ(std::get<int32_t>(w[0]), 7);
    EXPECT_EQ(std::get<std::string>(w[1]), "ok");
    EXPECT_EQ(std::get<int32_t>(w[2]), 9);
    EXPECT_EQ(std::get<bool>(w[3]), true);

    // A variable offset pointing past the row is refused with the column's name.
    std::vector<uint8_t> bad = now;
    bad[16] = 200;
    try {
        decode(t, kJet4Format, bad);
        FAIL();
    } catch (const JetError& e) {
        EXPECT_NE(std::string(e.what()).find("'name'"), std::string::npos) << e.what();
    }
}

TEST(RowCodec, CompressedUnicodeTogglesAtEveryZero) {
    std::string s;
    // "ab", switch to UCS-2 for U+0101 and U+4E2D, back to one byte for "c".
    const std::vector<uint8_t> b = {0xFF, 0xFE, 'a', 'b', 0x00, 0x01, 0x01, 0x2D, 0x4E, 0x00, 'c'};
    appendUnicodeText(b, s);
    EXPECT_EQ(s,
              "ab\xC4\x81\xE4\xB8\xAD"
              "c");
    std::string plain;
    appendUnicodeText(std::vector<uint8_t>{'h', 0, 0x3D, 0xD8, 0x00, 0xDE},
                      plain);  // surrogate pair
    EXPECT_EQ(plain, "h\xF0\x9F\x98\x80");
    EXPECT_EQ(CodePage::forId(1251).toUtf8(std::vector<uint8_t>{0xC0}), "\xD0\x90");
    EXPECT_THROW(CodePage::forId(1253).toUtf8(std::vector<uint8_t>{0xAA}), JetError);  // unassigned
}

TEST(RowCodec, CodePage1252BothWays) {
    // Every byte reads as a character that writes back as the same byte, the five undefined ones
    // as the C1 controls of their number; code points 1252 has no byte for are refused.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(cp1252Byte(cp1252Char(static_cast<uint8_t>(b))), b) << b;
    }
    EXPECT_EQ(cp1252Char(0x80), U'\u20AC');
    EXPECT_EQ(cp1252Char(0x8D), 0x8Du);
    EXPECT_EQ(cp1252Byte(0x80), -1);
    EXPECT_EQ(cp1252Byte(U'\u4E2D'), -1);
    std::string text;
    CodePage::forId(1252).appendUtf8(std::vector<uint8_t>{0x80, 0x9F}, text);
    EXPECT_EQ(text, "\u20AC\u0178");
}

TEST(RowCodec, FixedValueByteOrders) {
    std::vector<uint8_t> guid = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    Guid g = std::get<Guid>(decodeFixedValue(ColumnType::Guid, guid, 0));
    EXPECT_EQ(g.bytes[0], 0x00);
    EXPECT_EQ(g.bytes[3], 0x33);
    EXPECT_EQ(g.bytes[4], 0x44);
    EXPECT_EQ(g.bytes[15], 0xFF);

    // Sign byte, then words most significant first: -(2^32 + 5) at scale 3.
    std::vector<uint8_t> dec = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    StoredDecimal d = std::get<StoredDecimal>(decodeFixedValue(ColumnType::Numeric, dec, 3));
    EXPECT_TRUE(d.negative);
    EXPECT_EQ(d.magnitude[0], 5u);
    EXPECT_EQ(d.magnitude[1], 1u);
    EXPECT_EQ(d.scale, 3);

    std::vector<uint8_t> money = {0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::get<Currency>(decodeFixedValue(ColumnType::Currency, money, 0)).scaled, -10000);
    EXPECT_THROW(decodeFixedValue(ColumnType::Long, money, 0), JetError);
}
