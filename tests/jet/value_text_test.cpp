// The text forms every layer shares (export, MySQL literals, ADO variants, verify, messages).

#include "jet/format/ValueText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velunder::jet {
namespace {

// Checks exact text for GUIDs, decimals and currency amounts. A GUID goes from bytes to text, two
// accepted spellings parse back to the same bytes, and malformed text gives an empty result.
// Decimals are formatted and also sent through exactDecimal and storedDecimal, while currency is
// appended to a string that already holds text.
TEST(ValueText, GuidReadsBackAsTheSameBytes) {
    Guid g;
    for (uint8_t i = 0; i < 16; ++i) {
        g.bytes[i] = static_cast<uint8_t>(i * 17);
    }
    EXPECT_EQ(guidText(g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    for (const char* text :
         {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "00112233-4455-6677-8899-aabbccddeeff"}) {
        auto parsed = parseGuid(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, g) << text;
    }
    for (const char* bad :
         {"", "{00112233-4455-6677-8899-AABBCCDDEEF}", "{00112233-4455-6677-8899-AABBCCDDEEFG}",
          "{00112233+4455-6677-8899-AABBCCDDEEFF}", "(00112233-4455-6677-8899-AABBCCDDEEFF)"}) {
        EXPECT_FALSE(parseGuid(bad)) << bad;
    }
}

TEST(ValueText, DecimalsAndCurrencyExactly) {
    StoredDecimal d;
    // Three full 32-bit words make 2^96 - 1 = 79228162514264337593543950335, and scale 28 leaves
    // one digit before the point.
    d.magnitude = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0};
    d.scale = 28;
    d.negative = true;
    EXPECT_EQ(decimalText(d), "-7.9228162514264337593543950335");
    EXPECT_EQ(storedDecimal(exactDecimal(d)), d);
    d.magnitude = {};
    EXPECT_EQ(decimalText(d), "0.0000000000000000000000000000");  // no sign on zero
    EXPECT_FALSE(storedDecimal(exactDecimal(d)).negative);

    struct Case {
        int64_t scaled;
        const char* text;
    };
    // Amounts count ten-thousandths: 35000 / 10000 = 3.5000. INT64_MIN has no positive counterpart
    // in int64_t, so formatting by plain negation would overflow.
    const Case cases[] = {{0, "0.0000"},
                          {35000, "3.5000"},
                          {-1, "-0.0001"},
                          {INT64_MIN, "-922337203685477.5808"},
                          {INT64_MAX, "922337203685477.5807"}};
    for (const Case& c : cases) {
        std::string s = "x";
        appendCurrencyText(s, Currency{c.scaled});
        EXPECT_EQ(s, std::string("x") + c.text);
    }
}

}  // namespace
}  // namespace velunder::jet
