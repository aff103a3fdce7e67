// Text keys of the General sort orders, against keys Access wrote (values taken from the index
// pages of the Access-made sample files) and against the rules that make them sort.

#include <gtest/gtest.h>

#include <string>

#include "Hex.h"
#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"
#include "jet/text/Collation.h"

namespace velunder::jet {
namespace {

Bytes hex(const std::string& s) {
    return test::fromHex(s);
}

Bytes general(const std::string& utf8, bool asc = true) {
    Bytes out;
    appendGeneralTextKey(out, utf8ToUtf16(utf8), asc);
    return out;
}

Bytes general2010(const std::string& utf8, bool asc = true) {
    Bytes out;
    appendGeneral2010TextKey(out, utf8ToUtf16(utf8), asc);
    return out;
}

Bytes general97(const std::string& utf8, bool asc = true) {
    const std::string cp = utf8ToCp1252(utf8);
    Bytes out;
    appendGeneral97TextKey(out, {reinterpret_cast<const uint8_t*>(cp.data()), cp.size()}, asc);
    return out;
}

TEST(CollationGeneral, KeysAccessWrote) {
    struct Case {
        const char* text;
        const char* key;
    };
    // Catalogue names from adox_jet4.mdb's ParentIdName index.
    const Case cases[] = {
        {"Tables", "6D 4A 4C 5E 51 6B 01 00"},
        {"MSysACEs", "60 6B 76 6B 4A 4D 51 6B 01 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(general(c.text), hex(c.key)) << c.text;
    }
}

TEST(CollationGeneral, CaseFoldsAndDropsTrailingSpaces) {
    EXPECT_EQ(general("abc"), general("ABC"));
    EXPECT_EQ(general("abc   "), general("abc"));
    EXPECT_NE(general(" abc"), general("abc"));
    // Only the first 255 characters count.
    EXPECT_EQ(general(std::string(255, 'x') + "a"), general(std::string(255, 'x') + "b"));
}

TEST(CollationGeneral, AccentsAndUnprintablesGoAfterTheText) {
    // é sorts with e; its accent code follows the text part.
    EXPECT_EQ(general("\xC3\xA9"), hex("51 01 0E 00"));
    EXPECT_EQ(general("e\xC3\xA9"), hex("51 51 01 02 0E 00"));
    // An apostrophe is recorded with its position, not inline.
    const Bytes k = general("a'b");
    EXPECT_EQ(Bytes(k.begin(), k.begin() + 3), hex("4A 4C 01"));
    EXPECT_LT(general("ab"), general("a'b"));
    EXPECT_LT(general("a'b"), general("ac"));
}

TEST(CollationGeneral, DescendingInvertsAndKeepsOrder) {
    const Bytes a = general("apple", false);
    const Bytes b = general("banana", false);
    EXPECT_GT(a, b);
    EXPECT_EQ(a.back(), 0x00);
}

// Text that Access stores and indexes, in both General orders: emoji with modifiers and joiners
// (each UTF-16 half has a code of its own), ß and ligatures before accents and punctuation (one
// position each), CJK, Hebrew, combining marks, tab, and the characters the lists mark ignored.
// The keys are those the published per-character code lists give.
TEST(CollationGeneral, EveryTextHasTheKeyOfThePublishedCodes) {
    struct Case {
        std::string text;
        const char* key2000;
        const char* key2010;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", "B0 3F B6 FC 01 3F 3F 00", "B0 3F B6 FC 01 3F 3F 00"},  // 😀
        {"a\xF0\x9F\x98\x80", "4A B0 3F B6 FC 01 02 3F 3F 00", "0E 02 B0 3F B6 FC 01 02 3F 3F 00"},
        // 👍🏽: a skin-tone modifier is a pair of its own.
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "B0 3F B5 47 B0 3E B8 FD 01 3F 3F 3F 3F 00",
         "B0 3F B5 47 B0 3E B8 FD 01 3F 3F 3F 3F 00"},
        // 👨‍👩‍👧: the zero-width joiners are ignored.
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
         "B0 3F B5 62 B0 3F B5 63 B0 3F B5 61 01 3F 3F 3F 3F 3F 3F 00",
         "B0 3F B5 62 B0 3F B5 63 B0 3F B5 61 01 3F 3F 3F 3F 3F 3F 00"},
        // The first and last characters beyond U+FFFF.
        {"\xF0\x90\x80\x80", "B0 02 B4 F8 01 3F 3F 00", "B0 02 B4 F8 01 3F 3F 00"},
        {"\xF4\x8F\xBF\xBF", "B4 01 B8 FF 01 3F 3F 00", "B4 01 B8 FF 01 3F 3F 00"},
        {"Stra\xC3\x9F"
         "e-1",
         "6B 6D 69 4A 6B 6B 51 38 01 01 01 01 80 1F 06 82 00",
         "0E 91 0E 99 0E 8A 0E 02 0E 91 0E 91 0E 21 0D 19 01 01 01 01 80 1F 06 82 00"},
        {"M\xC3\xBCller-L\xC3\xBC",
         "60 6F 5E 5E 51 69 5E 6F 01 02 13 02 02 02 02 02 13 01 01 01 80 1F 06 82 00",
         "0E 51 0E 9F 0E 21 0E 48 0E 48 0E 21 0E 8A 0E 48 0E 9F 0E 21 01 01 01 01 80 1F 06 82 "
         "00"},
        {"\xC5\x92\xC3\xA9", "64 51 51 01 02 0E 00", "0E 7C 0E 21 0E 21 01 02 0E 00"},  // Œé
        {"\xEF\xAC\x81'", "53 59 01 01 01 01 80 0B 06 80 00",                           // ﬁ'
         "0E 23 0E 32 01 01 01 01 80 0B 06 80 00"},
        {"T\xC3\xA2"
         "ble \xC3\x9Cn\xC3\xAF"
         "code",
         "6D 4A 4C 5E 51 07 6F 62 59 4D 64 4F 51 01 02 12 02 02 02 02 13 02 13 00",
         "0E 99 0E 02 0E 09 0E 48 0E 21 07 02 0E 9F 0E 21 0E 70 0E 32 0E 0A 0E 7C 0E 1A 0E 21 01 "
         "02 12 02 02 02 02 02 02 13 00"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", "C0 B6 AC AC 01 00", "FD FF 5D CE FD FF 49 DB 01 00"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "79 A8 79 9F 79 99 79 A0 01 00",
         "28 1B 28 0E 28 07 28 0F 01 00"},
        {"e\xCC\x81", "51 01 0E 00", "0E 21 01 0E 00"},  // e and a combining acute
        {"a\tb", "4A 08 03 4C 01 00", "0E 02 07 05 0E 09 01 00"},
        {std::string("x\0y", 3), "75 76 01 00", "0E A6 0E A7 01 00"},
        {"x\xEF\xBF\xBEy", "75 76 01 00", "0E A6 0E A7 01 00"},  // U+FFFE
    };
    for (const auto& c : cases) {
        EXPECT_EQ(general(c.text), hex(c.key2000)) << c.text;
        EXPECT_EQ(general2010(c.text), hex(c.key2010)) << c.text;
    }
}

TEST(CollationGeneral, LoneSurrogateHalvesHaveKeys) {
    // A half without its partner, as a damaged value may hold: each unit keys on its own.
    for (char16_t unit : {char16_t{0xD800}, char16_t{0xDC07}, char16_t{0xDC08}, char16_t{0xDFFF}}) {
        const std::u16string text(1, unit);
        Bytes a;
        Bytes b;
        appendGeneralTextKey(a, text, true);
        appendGeneral2010TextKey(b, text, true);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.size(), 5u);  // two inline bytes, 01, the accent 3F, 00
    }
    Bytes k;
    appendGeneralTextKey(k, u"\xDC07\xDC08", true);
    EXPECT_EQ(k, hex("B4 FF B5 02 01 3F 3F 00"));  // the low byte of the code skips 00 and 01
}

TEST(CollationGeneral2010, KeysAccessWrote) {
    struct Case {
        const char* text;
        const char* key;
    };
    // readerTestV2010.accdb: a catalogue name from MSysObjects' ParentIdName index, and values of
    // Table1's text indexes. Letters take two bytes in this order.
    const Case cases[] = {
        {"Tables", "0E 99 0E 02 0E 09 0E 48 0E 21 0E 91 01 00"},
        {"abcdefg", "0E 02 0E 09 0E 0A 0E 1A 0E 21 0E 23 0E 25 01 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(general2010(c.text), hex(c.key)) << c.text;
    }
    // Through the key of an index column, in either direction.
    Bytes key;
    appendKeyColumn(key, {ColumnType::Text, false, "c", {}}, std::string("Tables"),
                    TextSortOrder::General2010);
    EXPECT_EQ(key.size(), 1 + general2010("Tables").size() + 1);
    EXPECT_EQ(key.front(), kKeyDescendingValue);
    EXPECT_EQ(general2010("TABLES  "), general2010("tables"));
}

TEST(CollationGeneral2010, SpellsSomeLettersAsTwo) {
    // Ü and ü sort as "ue" here, and count as one character where accents are placed.
    EXPECT_EQ(general2010("M\xC3\xBCller"), general2010("Mueller"));
    EXPECT_LT(general2010("Mueller"), general2010("Muf"));
}

TEST(CollationGeneral97, KeysAccessWrote) {
    EXPECT_EQ(general97("Tables"), hex("77 60 61 6D 66 76 00"));
    EXPECT_EQ(general97("Tables", false), hex("88 9F 9E 92 99 89 FF"));
    // Northwind: ß leaves two placeholders before the accent code of ä; NUL is a control code.
    const Bytes plutzer = general97("Plutzer Lebensmittelgro\xC3\x9Fm\xC3\xA4rkte AG");
    const Bytes tail = hex("02 22 22 22 22 22 60");
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), plutzer.rbegin()));
    EXPECT_EQ(general97(std::string("Lock\0", 5)), hex("6D 72 62 6C 10 00"));
}

TEST(CollationGeneral97, RefusesKeysNotKnown) {
    EXPECT_EQ(general97("a\x1A"), hex("60 10 00"));         // Ctrl-Z: a control code
    EXPECT_THROW(general97("\xC3\x86\xC3\xA9"), JetError);  // Æ before é
    EXPECT_NO_THROW(general97("\xC3\xA9\xC3\x86"));         // é before Æ
    EXPECT_NO_THROW(general97("\xC3\x86sop"));              // Æ without accents
}

TEST(CollationGeneral97, RefusesTextOutsideCodePage1252) {
    EXPECT_THROW(general97("\xC4\x80"), JetError);  // U+0100
    EXPECT_NO_THROW(general97("\xE2\x82\xAC"));     // the euro sign is byte 0x80
}

}  // namespace
}  // namespace velunder::jet
