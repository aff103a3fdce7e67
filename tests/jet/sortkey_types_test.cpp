// Keys of the fixed-size and binary types: byte order of the keys is the order of the values
// (reversed for descending columns), nulls first ascending and last descending, plus the
// layouts Access uses (checked byte for byte against the sample files by sortkey_corpus_test).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "jet/format/JetError.h"
#include "jet/index/SortKey.h"

namespace velunder::jet {
namespace {

Bytes keyOf(ColumnType t, const Value& v, bool asc = true) {
    Bytes k;
    appendKeyColumn(k, {t, asc, "c", {}}, v, TextSortOrder::General);
    return k;
}

// For values given in ascending order, keys ascend (and descend for descending columns).
void expectOrdered(ColumnType t, const std::vector<Value>& ascending) {
    SCOPED_TRACE(columnTypeName(t));
    for (size_t i = 1; i < ascending.size(); ++i) {
        EXPECT_LT(keyOf(t, ascending[i - 1]), keyOf(t, ascending[i])) << "ascending, #" << i;
        EXPECT_GT(keyOf(t, ascending[i - 1], false), keyOf(t, ascending[i], false))
            << "descending, #" << i;
    }
    EXPECT_LT(keyOf(t, Null{}), keyOf(t, ascending.front()));
    EXPECT_GT(keyOf(t, Null{}, false), keyOf(t, ascending.back(), false));
}

TEST(SortKeyTypes, NumbersAndDatesSortByValue) {
    expectOrdered(ColumnType::Byte,
                  {uint8_t(0), uint8_t(1), uint8_t(127), uint8_t(128), uint8_t(255)});
    expectOrdered(ColumnType::Integer, {int16_t(-32768), int16_t(-256), int16_t(-1), int16_t(0),
                                        int16_t(1), int16_t(32767)});
    expectOrdered(ColumnType::Long,
                  {std::numeric_limits<int32_t>::min(), int32_t(-70000), int32_t(-1), int32_t(0),
                   int32_t(255), int32_t(256), std::numeric_limits<int32_t>::max()});
    expectOrdered(ColumnType::Currency,
                  {Currency{std::numeric_limits<int64_t>::min()}, Currency{-10000}, Currency{-1},
                   Currency{0}, Currency{1}, Currency{std::numeric_limits<int64_t>::max()}});
    expectOrdered(ColumnType::Single,
                  {-std::numeric_limits<float>::infinity(), -1e30f, -2.5f, -1e-30f, 0.0f, 1e-30f,
                   1.0f, 2.5f, 1e30f, std::numeric_limits<float>::infinity()});
    expectOrdered(ColumnType::Double, {-1e300, -1.5, -1e-300, 0.0, 1e-300, 0.5, 1.5, 1e300});
    // Dates before 1899-12-30 are negative day numbers.
    expectOrdered(ColumnType::DateTime, {DateTime{-700000.5}, DateTime{-1.25}, DateTime{0},
                                         DateTime{0.5}, DateTime{45000.75}});

    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        const double a = d(rng), b = d(rng);
        ASSERT_EQ(a < b, keyOf(ColumnType::Double, a) < keyOf(ColumnType::Double, b))
            << a << " " << b;
        const auto x = static_cast<int32_t>(rng()), y = static_cast<int32_t>(rng());
        ASSERT_EQ(x < y, keyOf(ColumnType::Long, x) < keyOf(ColumnType::Long, y)) << x << " " << y;
    }
}

TEST(SortKeyTypes, Layouts) {
    EXPECT_EQ(keyOf(ColumnType::Long, int32_t(2)), (Bytes{0x7F, 0x80, 0x00, 0x00, 0x02}));
    EXPECT_EQ(keyOf(ColumnType::Long, int32_t(2), false), (Bytes{0x80, 0x7F, 0xFF, 0xFF, 0xFD}));
    EXPECT_EQ(keyOf(ColumnType::Long, Null{}), Bytes{0x00});
    EXPECT_EQ(keyOf(ColumnType::Long, Null{}, false), Bytes{0xFF});
    // Yes/no: never null (a null reads as No); Yes sorts first.
    EXPECT_EQ(keyOf(ColumnType::Boolean, true), (Bytes{0x7F, 0x00}));
    EXPECT_EQ(keyOf(ColumnType::Boolean, false), (Bytes{0x7F, 0xFF}));
    EXPECT_EQ(keyOf(ColumnType::Boolean, Null{}), (Bytes{0x7F, 0xFF}));
    EXPECT_EQ(keyOf(ColumnType::Boolean, true, false), (Bytes{0x80, 0xFF}));
    // Binary: 8-byte groups; 9 after a full group with more to come, the real length after the
    // last (zero-padded) one. Descending leaves the 9s alone.
    const Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(keyOf(ColumnType::Binary, ten),
              (Bytes{0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(keyOf(ColumnType::Binary, ten, false),
              (Bytes{0x80, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 9, 0xF6, 0xF5, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}));
    EXPECT_LT(keyOf(ColumnType::Binary, Bytes{1, 2}), keyOf(ColumnType::Binary, Bytes{1, 2, 0}));
    // GUID: its textual byte order, as binary of 16 bytes.
    Guid g;
    for (uint8_t i = 0; i < 16; ++i) {
        g.bytes[i] = i;
    }
    const Bytes gk = keyOf(ColumnType::Guid, g);
    ASSERT_EQ(gk.size(), 19u);
    EXPECT_EQ(gk[9], 9);
    EXPECT_EQ(gk[18], 8);
}

TEST(SortKeyTypes, DecimalKeepsAccess2000Order) {
    auto dec = [](bool neg, uint32_t low, uint32_t high = 0) {
        StoredDecimal d;
        d.negative = neg;
        d.magnitude = {low, high, 0, 0};
        return Value{d};
    };
    // Ascending: by value.
    const std::vector<Value> asc{dec(true, 0, 1), dec(true, 5),  dec(true, 1),    dec(false, 0),
                                 dec(false, 1),   dec(false, 5), dec(false, 0, 1)};
    for (size_t i = 1; i < asc.size(); ++i) {
        EXPECT_LT(keyOf(ColumnType::Numeric, asc[i - 1]), keyOf(ColumnType::Numeric, asc[i])) << i;
    }
    EXPECT_EQ(keyOf(ColumnType::Numeric, dec(false, 1)),
              (Bytes{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // Descending: larger first within a sign, but negatives before positives (the Jet 4 rule).
    EXPECT_GT(keyOf(ColumnType::Numeric, dec(false, 1), false),
              keyOf(ColumnType::Numeric, dec(false, 5), false));
    EXPECT_LT(keyOf(ColumnType::Numeric, dec(true, 1), false),
              keyOf(ColumnType::Numeric, dec(false, 1), false));
}

TEST(SortKeyTypes, RefusesMismatchesAndUnindexableTypes) {
    EXPECT_THROW(keyOf(ColumnType::Long, int16_t(1)), JetError);  // wrong value kind
    EXPECT_THROW(keyOf(ColumnType::Ole, Bytes{1}), JetError);
    try {
        Bytes k;
        appendKeyColumn(k, {ColumnType::Text, true, "Email", {}}, std::string("\xC3"),
                        TextSortOrder::General);
        ADD_FAILURE();
    } catch (const JetError& e) {
        EXPECT_NE(std::string(e.what()).find("Email"), std::string::npos) << e.what();
    }
    const std::vector<KeyColumn> cols{{ColumnType::Long, true, "a", {}},
                                      {ColumnType::Text, false, "b", {}}};
    EXPECT_THROW(makeIndexKey(cols, std::vector<Value>{int32_t(1)}, TextSortOrder::General),
                 JetError);
    const Bytes k =
        makeIndexKey(cols, std::vector<Value>{int32_t(1), Null{}}, TextSortOrder::General);
    EXPECT_EQ(k, (Bytes{0x7F, 0x80, 0, 0, 1, 0xFF}));
}

}  // namespace
}  // namespace velunder::jet
