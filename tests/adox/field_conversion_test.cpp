/*
 * Checks how values are converted for a Jet column and how provider connection strings are read
 * and written. A conversion takes a Variant and a description of the target column, and yields the
 * stored value or throws an AdoError naming the column; the cases pair values at the edge of a
 * type's range with values just beyond it. The connection string tests parse fixed strings, then
 * quote awkward values, build a string from them and parse it back, so that quoting and parsing
 * are held to the same rules.
 */
#include "adox/FieldConversion.h"

#include <gtest/gtest.h>

#include "adox/AdoError.h"
#include "adox/ConnectionString.h"
#include "jet/format/ValueText.h"

namespace velunder::adox {
namespace {

using jet::ColumnType;

// Describes a column called "col", the name the refusal tests look for in messages. Length matters
// for text, precision and scale for Numeric; the defaults serve types that use neither.
FieldTarget target(ColumnType type, int length = 255, int precision = 18, int scale = 0) {
    return FieldTarget{"col", "", type, length, precision, scale};
}

TEST(FieldConversion, AcceptsWhatTheColumnHoldsExactly) {
    EXPECT_EQ(toJetValue(Variant(int64_t{42}), target(ColumnType::Text)),
              jet::Value(std::string("42")));
    EXPECT_EQ(toJetValue(Variant("-32768"), target(ColumnType::Integer)),
              jet::Value(int16_t{-32768}));
    EXPECT_EQ(toJetValue(Variant("2147483647"), target(ColumnType::Long)),
              jet::Value(int32_t{2147483647}));
    // Currency is a 64-bit integer counting ten-thousandths, so this lowest value is exactly
    // INT64_MIN. In the same way 0.1 below becomes 1000.
    EXPECT_EQ(
        toJetValue(Variant(*Decimal::parse("-922337203685477.5808")), target(ColumnType::Currency)),
        jet::Value(jet::Currency{INT64_MIN}));
    EXPECT_EQ(toJetValue(Variant(0.1), target(ColumnType::Currency)),
              jet::Value(jet::Currency{1000}));
    // The value takes on the column's scale: 12.3 is stored as 12.30 in a column with 2 decimals.
    EXPECT_EQ(toJetValue(Variant("12.3"), target(ColumnType::Numeric, 0, 5, 2)),
              jet::Value(jet::storedDecimal(*Decimal::parse("12.30"))));
    // Days since 1899-12-30 with the time as a fraction: 36925 days, and 04:05:06 is 14706 of
    // 86400 seconds, or 0.1702083.
    EXPECT_EQ(toJetValue(Variant("2001-02-03 04:05:06"), target(ColumnType::DateTime)),
              jet::Value(jet::DateTime{36925.170208333335}));
    EXPECT_EQ(toJetValue(Variant(true), target(ColumnType::Boolean)), jet::Value(true));
    EXPECT_EQ(toJetValue(Variant::null(), target(ColumnType::Long)), jet::Value(jet::Null{}));
    // A text column's size counts UTF-16 units, as Jet does: "𝄞" takes two.
    EXPECT_EQ(toJetValue(Variant("a𝄞"), target(ColumnType::Text, 3)),
              jet::Value(std::string("a𝄞")));
    auto g = jet::parseGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(g);
    EXPECT_EQ(jet::guidText(*g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
}

// Date/Time Extended takes the server's text to the digit, a time alone on Access's day 0, and
// refuses what lies outside 0001-9999 or has more than seven digits instead of rounding.
TEST(FieldConversion, ExtendedDatesKeepEveryDigit) {
    const auto ext = target(ColumnType::DateTimeExt);
    // The fields are days since 0001-01-01, seconds of the day, units of 100 nanoseconds and the
    // number of digits. 22:45:12 is 81912 seconds, and .345678 is padded to seven digits, 3456780.
    // A time alone falls on day 693593, which is 1899-12-30.
    const std::pair<const char*, jet::DateTimeExt> taken[] = {
        {"2021-06-14 22:45:12.345678", {737954, 81912, 3456780, 7}},
        {"2021-06-14 22:45:12.3456789", {737954, 81912, 3456789, 7}},
        {"0001-01-01 00:00:00", {0, 0, 0, 7}},
        {"9999-12-31 23:59:59.999999", {3652058, 86399, 9999990, 7}},
        {"2020-02-29", {737483, 0, 0, 7}},
        {"12:34:56.000001", {693593, 45296, 10, 7}},
    };
    for (const auto& [text, value] : taken) {
        EXPECT_EQ(toJetValue(Variant(text), ext), jet::Value(value)) << text;
    }
    // A DateValue counts from that same day 0, so half a day becomes 43200 seconds on day 693593.
    EXPECT_EQ(toJetValue(Variant(DateValue{0.5}), ext),
              jet::Value(jet::DateTimeExt{693593, 43200, 0, 7}));
    // Year 0, an eighth decimal, a 29 February outside a leap year, times outside a single day, a
    // "T" between date and time, and a point with no digits after it.
    for (const char* text :
         {"0000-12-31 00:00:00", "2021-06-14 22:45:12.34567891", "2019-02-29 00:00:00", "24:00:00",
          "838:59:59.000000", "-01:00:00", "2021-06-14T22:45:12", "2021-06-14 22:45:12."}) {
        try {
            toJetValue(Variant(text), ext);
            ADD_FAILURE() << "accepted " << text;
        } catch (const AdoError& e) {
            EXPECT_NE(e.message().find("not a date/time of the years 1 to 9999"), std::string::npos)
                << e.message();
        }
    }
}

// Each case sits just past what its column takes and names the words its message must contain.
// 4294967295 must be refused instead of wrapping to -1 in a Long, and 123456.7 has 7 digits where
// the column allows 6. "a𝄞" needs 3 UTF-16 units, so a size of 2 is too small although it looks
// like two characters.
TEST(FieldConversion, RefusesWithColumnAndValueInsteadOfChangingIt) {
    struct Case {
        Variant value;
        FieldTarget target;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {Variant("abcd"), target(ColumnType::Text, 3), "longer than the column's 3 characters"},
        {Variant("a𝄞"), target(ColumnType::Text, 2), "longer"},
        {Variant(int64_t{4294967295}), target(ColumnType::Long), "\"4294967295\""},
        {Variant("1.5"), target(ColumnType::Long), "whole numbers"},
        {Variant("256"), target(ColumnType::Byte), "outside 0 to 255"},
        {Variant("1.23456"), target(ColumnType::Currency), "at most 4 decimals"},
        {Variant("1.234"), target(ColumnType::Numeric, 0, 10, 2), "keeps 2 decimals"},
        {Variant("123456.7"), target(ColumnType::Numeric, 0, 6, 1), "6 digits"},
        {Variant("0000-00-00 00:00:00"), target(ColumnType::DateTime), "not a date/time"},
        {Variant("yesterday"), target(ColumnType::DateTime), "not a date/time"},
        {Variant("x"), target(ColumnType::Double), "not a number"},
        {Variant(ByteString{0xFF, 0xFE}), target(ColumnType::Memo), "not UTF-8"},
        {Variant::null(), target(ColumnType::Boolean), "cannot be empty"},
        {Variant("{nope}"), target(ColumnType::Guid), "not a replication ID"},
        {Variant(1e300), target(ColumnType::Single), "range of a single"},
    };
    for (const auto& c : cases) {
        try {
            toJetValue(c.value, c.target);
            // Recorded without leaving the loop, so one wrongly accepted value does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted " << c.value.toText();
        } catch (const AdoError& e) {
            EXPECT_NE(e.message().find("Column \"col\""), std::string::npos) << e.message();
            EXPECT_NE(e.message().find(c.expected), std::string::npos) << e.message();
        }
    }
}

TEST(ConnectionString, ReadsTheProviderString) {
    // Only the first "=" of a part separates key from value, so the one in the path stays, while
    // the blank before the semicolon is trimmed.
    auto s = parseConnectionString(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a=b.mdb ; Jet OLEDB:Engine Type=4");
    EXPECT_EQ(s.provider, "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(s.dataSource, "/tmp/a=b.mdb");
    EXPECT_EQ(s.engineType, 4);
    // No password key leaves the password unset, which differs from a password that is given.
    EXPECT_FALSE(s.password);
    // Keys match in lower case too, single quotes work like double ones, and inside quotes a
    // semicolon is plain text and a doubled quote stands for one.
    auto p = parseConnectionString(
        "provider=Microsoft.Jet.OLEDB.4.0;data source='x.mdb';"
        "Jet OLEDB:Database Password=\"se;cr\"\"et\";");
    EXPECT_EQ(p.dataSource, "x.mdb");
    EXPECT_EQ(p.password, "se;cr\"et");
    // In order: an engine type that is not a number, a part without "=" left by an unquoted
    // semicolon, a quote that is not closed, and text after a closing quote.
    for (const char* bad : {"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Engine Type=x",
                            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a;b.mdb",
                            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a.mdb",
                            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a\"b.mdb"}) {
        EXPECT_THROW(parseConnectionString(bad), AdoError) << bad;
    }
}

// A file name or password holding ";", quotes or outer blanks comes back whole and adds no key.
TEST(ConnectionString, QuotedValuesReadBackExactly) {
    for (const std::string value :
         {"plain.mdb", "x;Mode=Read.mdb", " lead.mdb", "trail.mdb ", "say \"hi\".mdb", "it's.mdb",
          "'single'", "\"double\"", "password;Mode=Read", "a;Jet OLEDB:Engine Type=4", "=;=", ""}) {
        // Each value is used twice, and the engine type follows both, so reading 5 shows that the
        // parser found its way out of the quotes again.
        const std::string text =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoteConnectionValue(value) +
            ";Jet OLEDB:Database Password=" + quoteConnectionValue(value) +
            ";Jet OLEDB:Engine Type=5";
        ConnectionSettings s = parseConnectionString(text);
        EXPECT_EQ(s.dataSource, value) << text;
        EXPECT_EQ(s.password, value) << text;
        EXPECT_EQ(s.engineType, 5) << text;
    }
    // A value without special characters is returned as it is; backslashes and colons do not call
    // for quotes.
    EXPECT_EQ(quoteConnectionValue("C:\\data\\shop.mdb"), "C:\\data\\shop.mdb");
    // The semicolon forces the quotes, and the quote inside is doubled.
    EXPECT_EQ(quoteConnectionValue("a;\"b"), "\"a;\"\"b\"");
}

TEST(ConnectionString, AQuotedValueKeepsEverySemicolonAndQuote) {
    for (const std::string password : {"a;Mode=Share", "say \"hi\"", "'x'", ";", ""}) {
        SCOPED_TRACE(password);
        // The path holds a semicolon as well, so a slip in reading it would also spoil the
        // password that follows.
        auto s = parseConnectionString(
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoteConnectionValue("/tmp/a;b.mdb") +
            ";Jet OLEDB:Database Password=" + quoteConnectionValue(password));
        EXPECT_EQ(s.password, password);
        EXPECT_EQ(s.dataSource, "/tmp/a;b.mdb");
    }
}

}  // namespace
}  // namespace velunder::adox
