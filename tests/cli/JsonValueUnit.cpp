// The export's value formats, at their edges: dates before 1900 and at midnight rounding,
// decimals of every scale and sign, currency, strings that need escaping, binary padding.

#include <gtest/gtest.h>

#include "cli/JsonValue.h"

using namespace velunder;
using namespace velunder::jet;

namespace {

// appendJsonValue adds to the string it is given, so each value starts from an empty one. The C++
// type of the argument decides the format: 444.555f has to print as a float, without the extra
// digits of its double.
std::string json(const Value& v) {
    std::string s;
    cli::appendJsonValue(s, v);
    return s;
}

}  // namespace

// Days count from 1899-12-30. The whole part moves the day and the size of the fraction is added
// as time: -1.25 goes one day back, then a quarter day forward, to 1899-12-29 06:00.
TEST(JsonValue, DatesKeepThePositiveTimeOfDay) {
    struct Case {
        double days;
        const char* text;
    } cases[] = {
        {0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {-1.1, "1899-12-29 02:24:00"},
        {36525.999999999, "2000-01-01 00:00:00"},  // rounds up into the next day
        {2958465.0, "9999-12-31 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {60.0, "1900-02-28 00:00:00"},
        {61.0, "1900-03-01 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::formatDateTime(c.days), c.text) << c.days;
    }
    EXPECT_THROW(cli::formatDateTime(std::numeric_limits<double>::quiet_NaN()), std::exception);
}

TEST(JsonValue, NumbersInTheirFixedForms) {
    EXPECT_EQ(json(Currency{35000}), "3.5000");
    EXPECT_EQ(json(Currency{-1}), "-0.0001");
    // INT64_MIN has no positive counterpart in 64 bits, so its sign cannot be split off by a plain
    // negation.
    EXPECT_EQ(json(Currency{INT64_MIN}), "-922337203685477.5808");
    EXPECT_EQ(json(0.1), "0.1");
    EXPECT_EQ(json(444.555f), "444.555");
    EXPECT_EQ(json(int16_t{-32768}), "-32768");
    EXPECT_EQ(json(uint8_t{255}), "255");

    // The lowest 32-bit word comes first and the sign is held apart; scale counts the digits after
    // the point, with zeros filled in when it exceeds the digits: 12345 at scale 7 is 0.0012345.
    StoredDecimal d;
    d.magnitude = {12345, 0, 0, 0};
    d.scale = 2;
    EXPECT_EQ(json(d), "123.45");
    d.negative = true;
    d.scale = 7;
    EXPECT_EQ(json(d), "-0.0012345");
    d.magnitude = {0, 0, 0, 0};
    EXPECT_EQ(json(d), "0.0000000");  // no sign on zero
    d.negative = false;
    d.scale = 0;
    d.magnitude = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0};
    EXPECT_EQ(json(d), "79228162514264337593543950335");
}

TEST(JsonValue, TextBinaryAndGuid) {
    EXPECT_EQ(json(std::string("a\"b\\c\n\x01\xC3\xA4")), "\"a\\\"b\\\\c\\n\\u0001\xC3\xA4\"");
    EXPECT_EQ(json(std::string("\xED\xA0\x80")), "\"\\uD800\"");  // a lone surrogate from UCS-2
    EXPECT_EQ(json(Bytes{}), "{\"$binary\":\"\"}");
    // One, two and three bytes cover the padding cases: two '=', one, none.
    EXPECT_EQ(json(Bytes{'a'}), "{\"$binary\":\"YQ==\"}");
    EXPECT_EQ(json(Bytes{'a', 'b'}), "{\"$binary\":\"YWI=\"}");
    EXPECT_EQ(json(Bytes{'a', 'b', 'c'}), "{\"$binary\":\"YWJj\"}");
    // The bytes run 00, 11, 22 up to FF, so the expected text shows that they print in the order
    // they are held.
    Guid g;
    for (uint8_t i = 0; i < 16; ++i) {
        g.bytes[i] = static_cast<uint8_t>(i * 17);
    }
    EXPECT_EQ(json(g), "\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"");
    EXPECT_EQ(json(Null{}), "null");
    EXPECT_EQ(json(true), "true");
}
