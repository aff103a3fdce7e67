/*
 * Checks the conversions of decimal text, day-number dates and UTF-8 bytes against tables of
 * inputs with literal expected results. Decimals and dates go from text or number to a value and
 * back to text, so a lost digit, sign or second shows in the printed form. Refused input is
 * expected to give an empty result, or for UTF-8 a named fault. The loops assert that a result
 * exists before they dereference it. The tests share no state.
 */
#include <gtest/gtest.h>

#include "common/Decimal.h"
#include "common/OleDate.h"
#include "common/Utf8.h"

namespace velunder {
namespace {

// Printing keeps the scale that was parsed, so 12.50 keeps its last zero, while a zero loses its
// sign: -0.00 prints as 0.00.
TEST(Decimal, ParsesAndPrintsExactly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"0", "0"},
        {"-0.00", "0.00"},
        {"12.50", "12.50"},
        {"-922337203685477.5808", "-922337203685477.5808"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {".5", "0.5"},
        {"+7.", "7"},
        {"18446744073709551615.5", "18446744073709551615.5"},  // either side of 64 bits
        {"1844674407370955161.6", "1844674407370955161.6"},
        {"-0.0012345", "-0.0012345"},
    };
    for (const auto& c : cases) {
        auto d = Decimal::parse(c.in);
        ASSERT_TRUE(d) << c.in;
        EXPECT_EQ(d->toString(), c.out) << c.in;
    }
    // Thirty-nine nines exceed 2^128, about 3.4e38; the thirty-eight in the table above still
    // parse.
    for (const char* bad :
         {"", "-", "1.2.3", "1e5", "12a", "999999999999999999999999999999999999999"}) {
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
    }
}

TEST(Decimal, RescalesWithoutLosingDigits) {
    auto d = *Decimal::parse("1.25");
    EXPECT_EQ(d.rescaled(4)->toString(), "1.2500");
    EXPECT_FALSE(d.rescaled(1));  // 1.25 cannot become one decimal without rounding
    EXPECT_EQ(*d.toScaledInt64(4), 12500);
    // -922337203685477.5808 times 10^4 is exactly INT64_MIN; the same digits without the sign are
    // one more than INT64_MAX, so the next line expects no value.
    EXPECT_EQ(*Decimal::parse("-922337203685477.5808")->toScaledInt64(4), INT64_MIN);
    EXPECT_FALSE(Decimal::parse("922337203685477.5808")->toScaledInt64(4));
    EXPECT_EQ(*Decimal::parse("1.50"), *Decimal::parse("1.5"));
    EXPECT_EQ(Decimal::fromInt64(INT64_MIN).toString(), "-9223372036854775808");
}

TEST(OleDate, RoundTripsAndKeepsTheTimeOfDayBeforeTheEpoch) {
    struct Case {
        double ole;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {-1.25, "1899-12-29 06:00:00"},  // fraction counts forward from midnight
        {2.75, "1900-01-01 18:00:00"},
        {36526.5, "2000-01-01 12:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.99999, "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        auto civil = fromOleDate(c.ole);
        ASSERT_TRUE(civil) << c.ole;
        EXPECT_EQ(formatDateTime(*civil), c.text) << c.ole;
        auto parsed = parseDateTime(c.text);
        ASSERT_TRUE(parsed) << c.text;
        // Day numbers come back within 1e-5 day, about 0.86 s, as the text holds whole seconds:
        // 2958465.99999 is 23:59:59.136 and loses the fraction.
        EXPECT_NEAR(*toOleDate(*parsed), c.ole, 1e-5) << c.text;
    }
}

TEST(OleDate, RoundsToTheSecondAcrossMidnightAndRefusesImpossibleTexts) {
    CivilDateTime almost{1999, 12, 31, 23, 59, 59, 600000};
    EXPECT_EQ(formatDateTime(almost), "2000-01-01 00:00:00");
    EXPECT_EQ(formatDateTime(*parseDateTime("12:34:56")), "1899-12-30 12:34:56");
    EXPECT_EQ(parseDateTime("2001-02-03 04:05:06.5")->microsecond, 500000);
    // Rounding into the next midnight moves to the next day before the epoch too.
    EXPECT_EQ(formatDateTime(*fromOleDate(-1.9999999999)), "1899-12-30 00:00:00");
    // Truncation gives day 0 here and day -1 above, and the fraction rounds up to 24:00:00, hence
    // the 31st against the 30th.
    EXPECT_EQ(formatDateTime(*fromOleDate(-0.9999999999)), "1899-12-31 00:00:00");
    // Far outside the calendar: only the export's wide reading has a date for it.
    EXPECT_FALSE(fromOleDate(5e6));
    EXPECT_EQ(formatDateTime(*fromAnyOleDate(5e6)), "15589-07-13 00:00:00");
    EXPECT_FALSE(fromAnyOleDate(1.5e8));
    for (const char* bad : {"0000-00-00 00:00:00", "2001-02-30", "2001-13-01", "24:00:00",
                            "2001-02-03T04:05:06", "", "yesterday", "2001-02-03 04:05"}) {
        EXPECT_FALSE(parseDateTime(bad)) << bad;
    }
}

TEST(Utf8, DecodesEachFormAndNamesEachFault) {
    struct Case {
        std::string_view text;
        Utf8Fault fault;
        char32_t cp;  // when decoded
    };
    // The C3 case is split into two literals because a hex escape would take the A as another
    // digit.
    const Case cases[] = {
        {"A", Utf8Fault::None, U'A'},
        {"\xC3\xA4", Utf8Fault::None, U'\u00E4'},
        {"\xE2\x82\xAC", Utf8Fault::None, U'\u20AC'},
        {"\xF0\x9D\x84\x9E", Utf8Fault::None, U'\U0001D11E'},
        {"\xED\xA0\x80", Utf8Fault::None, 0xD800},  // a lone surrogate: the caller decides
        {"\x80", Utf8Fault::BadLeadByte, 0},
        {"\xF8\x88\x80\x80\x80", Utf8Fault::BadLeadByte, 0},
        {"\xE2\x82", Utf8Fault::Truncated, 0},
        {"\xC3"
         "A",
         Utf8Fault::BadSequence, 0},
        {"\xC0\x80", Utf8Fault::BadSequence, 0},          // overlong
        {"\xF4\x90\x80\x80", Utf8Fault::BadSequence, 0},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        size_t i = 0;
        char32_t cp = 0;
        EXPECT_EQ(decodeUtf8(c.text, i, cp), c.fault) << c.text;
        if (c.fault == Utf8Fault::None) {
            EXPECT_EQ(cp, c.cp) << c.text;
            EXPECT_EQ(i, c.text.size()) << c.text;
        } else {
            // After a fault the index has not moved, so it still points at the sequence that
            // failed.
            EXPECT_EQ(i, 0u) << c.text;
        }
    }
}

}  // namespace
}  // namespace velunder
