/*
 * Checks how a MySQL column description becomes an Access column plan. The tests put a type text
 * into a ServerColumnDesc, pass it to planColumn with an engine and the allTypes switch, and
 * compare the builder, ADO type, size, rule or default that comes back. With the switch on, types
 * are widened or turned into text, binary or OLE columns, depending on the engine. With it off,
 * some types are refused by an Exception whose wording is checked too. No server or file is
 * involved.
 */
#include "to_access/ColumnPlan.h"

#include <gtest/gtest.h>

#include "adox/Catalog.h"
#include "adox/DataType.h"
#include "common/Exception.h"

namespace velunder {
namespace {

using namespace adox;
using B = ColumnPlan::Builder;

// Only the type text, the engine, the switch and nullability vary between calls; the declared size
// stays 10, so an expected size such as 255 or 31 has to come from the type text.
ColumnPlan planOf(const std::string& type, bool allTypes, int engine = kEngineAccess2000,
                  bool nullable = true) {
    ServerColumnDesc d;
    d.typeText = type;
    d.nullable = nullable;
    d.declaredSize = 10;
    return planColumn(d, {engine, allTypes});
}

// With every type asked for, each MySQL type gets an Access type that holds all its values.
TEST(ColumnPlan, EveryTypeOnRequest) {
    // A zero in adoType or size means that the loop below does not compare that member, so a row
    // expecting a real zero would go unchecked.
    struct Case {
        const char* type;
        int engine;
        B builder;
        int adoType;
        int32_t size;
    };
    // Text sizes are the longest possible value: 5 for 'PG-13', 8 for the set (1 + 2 + 3 letters
    // and two commas), 31 for decimal(29,4) (29 digits, sign and point). A bit(40) needs 40 / 8 =
    // 5 bytes.
    const Case cases[] = {
        {"tinyint(3) unsigned", kEngineAccess2000, B::Integer, adUnsignedTinyInt, 0},
        {"smallint(5) unsigned", kEngineAccess2000, B::Integer, adInteger, 0},
        {"mediumint(8) unsigned", kEngineAccess2000, B::Integer, adInteger, 0},
        {"int(10) unsigned", kEngineAccess2000, B::Decimal, adNumeric, 0},
        {"int(10) unsigned", kEngineAccess2016, B::Integer, adBigInt, 0},
        {"bigint(20) unsigned", kEngineAccess2016, B::Text, 0, 20},
        {"tinyint(4)", kEngineAccess2000, B::Integer, adSmallInt, 0},
        {"enum('G','PG','PG-13')", kEngineAccess2000, B::Text, 0, 5},
        {"set('a','bb','ccc')", kEngineAccess2000, B::Text, 0, 8},
        {"bit(1)", kEngineAccess2000, B::Integer, adUnsignedTinyInt, 0},  // nullable
        {"bit(8)", kEngineAccess2000, B::Integer, adUnsignedTinyInt, 0},
        {"bit(15)", kEngineAccess2000, B::Integer, adSmallInt, 0},
        {"bit(16)", kEngineAccess2000, B::Integer, adInteger, 0},
        {"bit(31)", kEngineAccess2000, B::Integer, adInteger, 0},
        {"bit(40)", kEngineAccess2000, B::Binary, 0, 5},
        {"bit(40)", kEngineAccess2016, B::Integer, adBigInt, 0},
        {"bit(64)", kEngineAccess2016, B::Binary, 0, 8},
        {"binary(16)", kEngineAccess2000, B::Binary, 0, 16},
        {"varbinary(255)", kEngineAccess2000, B::Binary, 0, 255},
        {"varbinary(256)", kEngineAccess2000, B::Ole, 0, 0},
        {"varbinary(510)", kEngineAccess2007, B::Binary, 0, 510},
        {"varbinary(511)", kEngineAccess2007, B::Ole, 0, 0},
        {"json", kEngineAccess2000, B::Memo, 0, 0},
        {"geometry", kEngineAccess2000, B::Ole, 0, 0},
        {"point", kEngineAccess2000, B::Ole, 0, 0},
        {"multipolygon", kEngineAccess2000, B::Ole, 0, 0},
        {"decimal(28,4)", kEngineAccess2000, B::Decimal, adNumeric, 0},
        {"decimal(29,4)", kEngineAccess2000, B::Text, 0, 31},
        {"decimal(65,0)", kEngineAccess2000, B::Text, 0, 66},
        {"decimal(18,4)", kEngineAccess97, B::Decimal, adNumeric, 0},
        {"decimal(10,6)", kEngineAccess97, B::Text, 0, 12},
        {"time", kEngineAccess2000, B::Date, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " engine " + std::to_string(c.engine));
        const ColumnPlan p = planOf(c.type, true, c.engine);
        EXPECT_EQ(p.builder, c.builder);
        if (c.adoType) {
            EXPECT_EQ(p.adoType, c.adoType);
        }
        if (c.size) {
            EXPECT_EQ(p.size, c.size);
        }
    }
    // A Yes/No column in Access cannot hold Null, so bit(1) becomes adBoolean only when the column
    // is not nullable; the nullable case in the table expects adUnsignedTinyInt.
    EXPECT_EQ(planOf("bit(1)", true, kEngineAccess2000, false).adoType, adBoolean);
    EXPECT_EQ(planOf("int(10) unsigned", true).precision, 10);
}

// By default the type table holds: refusals with their texts, unsigned as the signed width.
TEST(ColumnPlan, DefaultKeepsTheTypeTable) {
    EXPECT_EQ(planOf("smallint(5) unsigned", false).adoType, adSmallInt);
    EXPECT_EQ(planOf("tinyint(3) unsigned", false).adoType, adSmallInt);
    EXPECT_EQ(planOf("int(10) unsigned", false).adoType, adInteger);
    // The exception is caught by hand because its text matters. ADD_FAILURE reports the case where
    // nothing was thrown.
    try {
        planOf("enum('a','b')", false);
        ADD_FAILURE() << "enum accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Data type enum is not supported, please alter it to char/varchar type.");
    }
    for (const char* type : {"bit(1)", "binary(4)", "json", "geometry"}) {
        try {
            planOf(type, false);
            ADD_FAILURE() << type << " accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unknown data type: ") + type);
        }
    }
    // Still unknown with every type asked for: the same error, naming it.
    EXPECT_THROW(planOf("vector(3)", true), Exception);
}

TEST(ColumnPlan, EnumRuleListsItsValuesQuoted) {
    // The doubled '' is undone to one apostrophe, while a double quote inside a value is doubled
    // for the Access rule. The size 8 is the length of say "hi" with its quotes.
    const ColumnPlan p = planOf("enum('G','it''s','say \"hi\"','a,b')", true);
    EXPECT_EQ(p.validationRule, "In (\"G\",\"it's\",\"say \"\"hi\"\"\",\"a,b\")");
    EXPECT_EQ(p.size, 8);
    EXPECT_EQ(enumValues("set('x','')"), (std::vector<std::string>{"x", ""}));

    // A bit default arrives as a MySQL bit literal and must become a decimal number: b'101' is 4 +
    // 1 = 5.
    ServerColumnDesc d;
    d.typeText = "bit(3)";
    d.defaultText = "b'101'";
    EXPECT_EQ(planColumn(d, {kEngineAccess2000, true}).defaultText, "5");
}

}  // namespace
}  // namespace velunder
