// Text keys of the General sort orders, against keys Access wrote (values taken from the index
// pages of the Access-made sample files) and against the rules that make them sort.

#include <gtest/gtest.h>

#include <string>

#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"
#include "jet/text/Collation.h"

namespace velunder::jet {
namespace {

Bytes hex(const std::string& s) {
    Bytes out;
    for (size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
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

// Each refusal names the character; the message of the first case names the code point of a
// supplementary character, not its surrogate halves.
TEST(CollationGeneral, RefusesCharactersWithoutAKnownKey) {
    struct Case {
        std::string text;
        const char* named;
    };
    const Case cases[] = {
        {"x\xF0\x9F\x98\x80", "U+1F600"},    // beyond U+FFFF
        {"\xEF\xBF\xBE", "U+FFFE"},          // published code not observed
        {std::string("a\0b", 3), "U+0000"},  // published as ignored, doubtful
        {"\xC5\x93\xC3\xA9", "U+0153"},      // œ then é: ligature before an accent
        {"\xEF\xAC\x81'", "U+FB01"},         // ﬁ then an apostrophe (unprintable)
    };
    for (const auto& c : cases) {
        try {
            general(c.text);
            ADD_FAILURE() << "accepted " << c.named;
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    // The same characters in settled places are fine.
    EXPECT_NO_THROW(general("\xC3\xA9\xC5\x93"));  // é then œ
    EXPECT_NO_THROW(general("c\xC5\x93ur"));       // œ among plain letters
    EXPECT_NO_THROW(general("\xC3\x9F\xC3\xA9"));  // ß then é: seen in an Access-written key
    EXPECT_TRUE(generalSortKnows(U'\u00E9'));
    EXPECT_FALSE(generalSortKnows(0x1F600));
    EXPECT_FALSE(generalSortKnows(0xD800));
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
    // Ü and ü sort as "ue" here; with only plain letters after them the key is settled.
    EXPECT_EQ(general2010("M\xC3\xBCller"), general2010("Mueller"));
    EXPECT_NO_THROW(
        general2010("\xC3\x9C"
                    "ber"));
    // Followed by an accent or an unprintable character, how many positions such a character
    // takes was never observed: refused, naming both.
    for (const char* text : {"M\xC3\xBCller-L\xC3\xBC", "\xC3\x9C\xC3\xA9", "\xC3\x86'"}) {
        try {
            general2010(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find("General order of Access 2010"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_FALSE(general2010SortKnows(0x1F600));
    EXPECT_TRUE(general2010SortKnows(U'\u00FC'));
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
    EXPECT_THROW(general97("a\x1A"), JetError);             // Ctrl-Z: never observed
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
