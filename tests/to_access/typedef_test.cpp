/*
 * Checks how the texts that describe a MySQL column are read, without a server. The kind comes
 * from the beginning of the type text, size and scale from the bracketed suffix, and the nullable
 * and auto-increment flags from comparing a whole text. Tables of cases drive the first two, and
 * each failure prints the text that caused it.
 */
#include "to_access/TypeDef.h"

#include <gtest/gtest.h>

#include "common/Exception.h"

namespace velunder {
namespace {

// What follows the type's name does not change the kind: "int(10) unsigned zerofill" is still Int.
// A text that begins with no known name gives Unknown instead of an error.
TEST(TypeDef, KindOfEveryTypeText) {
    struct Case {
        const char* text;
        TMySqlType kind;
    };
    const Case cases[] = {
        {"tinyint(1)", TMySqlType::Tinyint},
        {"tinyint(4) unsigned", TMySqlType::Tinyint},
        {"int(11)", TMySqlType::Int},
        {"int(10) unsigned zerofill", TMySqlType::Int},
        {"bigint(20)", TMySqlType::Bigint},
        {"double", TMySqlType::Double},
        {"decimal(10,2)", TMySqlType::Decimal},
        {"datetime", TMySqlType::Datetime},  // "date" begins it, the longer name wins
        {"date", TMySqlType::Date},
        {"timestamp(14)", TMySqlType::Timestamp},  // likewise "time"
        {"time", TMySqlType::Time},
        {"year(4)", TMySqlType::Year},
        {"char(10)", TMySqlType::Char},
        {"varchar(255)", TMySqlType::Varchar},
        {"tinyblob", TMySqlType::Tinyblob},
        {"tinytext", TMySqlType::Tinytext},
        {"mediumtext", TMySqlType::Mediumtext},
        {"longtext", TMySqlType::Longtext},
        {"enum('a','b')", TMySqlType::Enum},
        {"set('x','y')", TMySqlType::Set},
        {"bit(1)", TMySqlType::Unknown},
        {"binary(16)", TMySqlType::Unknown},
        {"varbinary(20)", TMySqlType::Unknown},
        {"INT(11)", TMySqlType::Unknown},   // comparison is case-sensitive
        {" int(11)", TMySqlType::Unknown},  // only the beginning counts
        {"", TMySqlType::Unknown},
        {"unknown", TMySqlType::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMySqlType(c.text), c.kind) << c.text;
    }
    EXPECT_EQ(typeName(TMySqlType::Enum), "enum");
    EXPECT_EQ(typeName(TMySqlType::Unknown), "unknown");
}

// Only a pair in the brackets counts. A single number, as in "decimal(10)" or "varchar(255)",
// gives 0 and 0, just as no brackets do.
TEST(TypeDef, SizeAndScaleOfSuffix) {
    struct Case {
        const char* text;
        int32_t size, scale;
    };
    const Case cases[] = {
        {"decimal(10,2)", 10, 2},   {"decimal(10,2) unsigned", 10, 2},
        {"decimal(10,0)", 10, 0},   {"float(7,4)", 7, 4},
        {"decimal(10)", 0, 0},      {"varchar(255)", 0, 0},
        {"int(11) unsigned", 0, 0}, {"text", 0, 0},
        {"decimal(65,30)", 65, 30},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the zeros expected above are written by the call and not left
        // over.
        int32_t size = -1, scale = -1;
        ParseSizeScale(c.text, size, scale);
        EXPECT_EQ(size, c.size) << c.text;
        EXPECT_EQ(scale, c.scale) << c.text;
    }
}

// The comma in "enum('a','b')" makes its labels look like a size and a scale, so 'a' is taken for
// a number and raises.
TEST(TypeDef, NonNumericSuffixRaisesAndStopsThere) {
    int32_t size = 7, scale = 7;
    try {
        ParseSizeScale("enum('a','b')", size, scale);
        FAIL() << "expected a conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.className(), "EConvertError");
        EXPECT_NE(e.message().find("'a'"), std::string::npos);
    }
    EXPECT_EQ(scale, 7);  // not computed after the failure
    // Size is stored before scale is converted, so it already holds 10 when the x raises.
    EXPECT_THROW(ParseSizeScale("decimal(10,x)", size, scale), EConvertError);
    EXPECT_EQ(size, 10);
    // 99999999999 is beyond the int32_t maximum of 2147483647 and raises instead of wrapping.
    EXPECT_THROW(ParseSizeScale("decimal(99999999999,2)", size, scale), EConvertError);
}

// Both match the whole text, case included, so a trailing space or a further clause makes the
// answer false.
TEST(TypeDef, NullAndExtraTexts) {
    EXPECT_TRUE(IsNullable("YES"));
    for (const char* t : {"NO", "yes", "", "YES "}) {
        EXPECT_FALSE(IsNullable(t)) << t;
    }
    EXPECT_TRUE(IsAutoIncrement("auto_increment"));
    for (const char* t : {"", "AUTO_INCREMENT", "auto_increment on update current_timestamp()"}) {
        EXPECT_FALSE(IsAutoIncrement(t)) << t;
    }
}

}  // namespace
}  // namespace velunder
