// A server value goes straight into the engine's form only where that gives the very value the
// field conversion makes of the server's variant, and never where the field conversion refuses
// it: every column type of the server, with values at and past the edges, against every kind of
// Access column. The common pairs do go straight.

#include "to_access/ServerValue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "adox/AdoError.h"
#include "mysql/Connection.h"

namespace velunder {
namespace {

using jet::ColumnType;

// Length comes before precision and scale, so a Numeric target has to fill it in to reach them:
// target(ColumnType::Numeric, 5, 5, 2) asks for precision 5 and scale 2. Types without a length,
// such as Long, still carry the default 255, and the trace of the comparison prints it with them.
adox::FieldTarget target(ColumnType type, int length = 255, int precision = 18, int scale = 0) {
    adox::FieldTarget t;
    t.name = "c";
    t.table = "t";
    t.type = type;
    t.length = length;
    t.precision = precision;
    t.scale = scale;
    return t;
}

// Built on first use and handed out by reference, since the comparison walks it once for each
// server field. Text and Numeric stand in a narrow and a wide form, so that a value can fit one
// and not the other: '12345678' has room in Text(255) but not in Text(5).
const std::vector<adox::FieldTarget>& everyTarget() {
    static const std::vector<adox::FieldTarget> targets = {
        target(ColumnType::Boolean),
        target(ColumnType::Byte),
        target(ColumnType::Integer),
        target(ColumnType::Long),
        target(ColumnType::Currency),
        target(ColumnType::Single),
        target(ColumnType::Double),
        target(ColumnType::DateTime),
        target(ColumnType::Text, 5),
        target(ColumnType::Text, 255),
        target(ColumnType::Memo),
        target(ColumnType::Binary, 4),
        target(ColumnType::Ole),
        target(ColumnType::Guid),
        target(ColumnType::Numeric, 5, 5, 2),
        target(ColumnType::Numeric, 28, 28, 6),
        target(ColumnType::BigInt),
        target(ColumnType::DateTimeExt),
    };
    return targets;
}

// Each test gets a scratch database of its own, with one table that the tests only read.
class ServerValueTest : public testing::Test {
  protected:
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(s);
        db_.emplace(s);
        c_ = &db_->admin();
        c_->execute("USE " + db_->quoted());
        // Has to run before the INSERT and on the same connection, because the mode belongs to the
        // session.
        c_->execute("SET SESSION sql_mode = ''");  // zero dates stay as the server has them
        c_->execute(
            "CREATE TABLE t (k int PRIMARY KEY, ti tinyint, flag tinyint(1), su smallint unsigned, "
            "i int, bi bigint, bu bigint unsigned, y year, f float, d double, "
            "dw decimal(30,6), dn decimal(5,2), dt date, dtm datetime, dt3 datetime(3), tm time, "
            "ts timestamp NULL, ch char(5), vc varchar(300), tx text, vb varbinary(20), bl blob, "
            "en enum('a','bb'), bt bit(8))");
        // Row 1 holds ordinary values, the others mix edges and NULLs. Row 4 steps just past the
        // smaller integer ranges: 256 is one more than a byte holds, 32768 one more than 16 signed
        // bits, 2147483648 one more than 32. In row 2 the text of tx has 255 characters but 256
        // UTF-16 units, as the emoji takes two, and C328 in bl is not valid UTF-8.
        c_->execute(
            "INSERT INTO t VALUES "
            "(1, 0, 1, 0, 0, 0, 0, 2001, 0, 0, 0, 0, '2000-01-01', '2000-01-01 10:20:30', "
            "'2000-01-01 10:20:30.125', '10:20:30', '2000-01-01 00:00:01', 'abc', 'Grüße', "
            "'x', 'abcd', 'ab', 'a', b'1'),"
            "(2, -128, 0, 65535, -2147483648, -9223372036854775808, 18446744073709551615, 1901, "
            "-3.4e38, 1e300, 123456789012345678901234.123456, -999.99, '0000-00-00', "
            "'9999-12-31 23:59:59', '0001-01-01 00:00:00.000', '838:59:59', NULL, 'abcde', "
            "REPEAT('é', 300), CONCAT('😀', REPEAT('z', 254)), UNHEX('FF00FE'), UNHEX('C328'), "
            "'bb', b'11111111'),"
            "(3, 127, NULL, 255, 2147483647, 9223372036854775807, 9223372036854775808, NULL, "
            "1.5, -2.5e-300, 0.000001, 1.5, '1899-12-30', '1899-12-30 00:00:00', NULL, "
            "'-00:00:01', '2030-01-01 00:00:00', '', '12345678', 'a\\tb', 'abcde', '', NULL, NULL),"
            "(4, NULL, NULL, 256, 32768, 2147483648, 4294967296, 2155, NULL, 255.5, 32767.5, "
            "0.01, NULL, '0000-00-00 00:00:00', NULL, NULL, NULL, NULL, '{00112233-4455-6677-"
            "8899-AABBCCDDEEFF}', NULL, UNHEX('00112233445566778899AABBCCDDEEFF'), NULL, NULL, "
            "NULL)");
    }

    std::optional<test::ScratchDatabase> db_;
    // Borrowed from db_, so it is usable only while db_ holds its database.
    mysql::Connection* c_ = nullptr;
};

// For failure messages only. The comparison itself is made on the jet::Value, not on this text.
std::string shown(const jet::Value& v) {
    return adox::fromJetValue(v).toText();
}

// The check is one-sided: a pair for which serverJetValue gives nothing is skipped, not failed, so
// a wrong shortcut shows here but a lost one does not. With 4 rows, 23 columns and 18 targets,
// 1656 pairs are tried.
TEST_F(ServerValueTest, StraightOnlyWhereTheFieldConversionGivesTheSameValue) {
    mysql::ReadOnlyQuery q(*c_);
    q.setSql("SELECT * FROM t ORDER BY k");
    q.open();
    size_t straight = 0;
    for (; !q.eof(); q.next()) {
        for (size_t j = 1; j < q.fieldCount(); ++j) {
            const mysql::Field field = q.field(j);
            for (const adox::FieldTarget& t : everyTarget()) {
                SCOPED_TRACE(field.def().name + " row " + q.field(0).asText() + " into " +
                             jet::columnTypeName(t.type) + "(" + std::to_string(t.length) + ")");
                const std::optional<jet::Value> direct = serverJetValue(field, t);
                if (!direct) {
                    continue;
                }
                ++straight;
                // A refusal arrives as an AdoError. Catching it inside the loop makes it a
                // non-fatal failure that names the value, and the remaining pairs are still tried.
                try {
                    const jet::Value converted = adox::toJetValue(serverValue(field), t);
                    EXPECT_TRUE(*direct == converted)
                        << shown(*direct) << " but the field conversion gives " << shown(converted);
                } catch (const adox::AdoError& e) {
                    ADD_FAILURE() << "went straight as " << shown(*direct)
                                  << " where the field conversion refuses: " << e.what();
                }
            }
        }
    }
    // Without this the test would also pass if nothing went straight, having compared nothing.
    EXPECT_GT(straight, 0u);
}

// Asks only whether a value comes back, not which one, and so notices when a pair silently falls
// back to the field conversion.
TEST_F(ServerValueTest, TheCommonPairsGoStraight) {
    struct Pair {
        const char* column;
        adox::FieldTarget into;
    };
    const Pair pairs[] = {
        {"i", target(ColumnType::Long)},
        {"su", target(ColumnType::Long)},
        {"flag", target(ColumnType::Boolean)},
        {"bi", target(ColumnType::BigInt)},
        {"dw", target(ColumnType::Numeric, 28, 28, 6)},
        {"dn", target(ColumnType::Currency)},
        {"d", target(ColumnType::Double)},
        {"f", target(ColumnType::Single)},
        {"dtm", target(ColumnType::DateTime)},
        {"vc", target(ColumnType::Text, 255)},
        {"tx", target(ColumnType::Memo)},
        {"bl", target(ColumnType::Ole)},
        {"en", target(ColumnType::Text, 2)},
        {"i", target(ColumnType::Single)},
        {"dw", target(ColumnType::Single)},
        {"dtm", target(ColumnType::DateTimeExt)},
        {"dt3", target(ColumnType::DateTimeExt)},
        {"dt3", target(ColumnType::DateTime)},
    };
    mysql::ReadOnlyQuery q(*c_);
    // Row 1 has a non-NULL value in every column listed above.
    q.setSql("SELECT * FROM t WHERE k = 1");
    q.open();
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.column);
        size_t at = 0;
        // A name that is not in the result leaves at equal to fieldCount(), and the ASSERT then
        // ends the test before field(at) is asked for an index past the end.
        while (at < q.fieldCount() && q.field(at).def().name != p.column) {
            ++at;
        }
        ASSERT_LT(at, q.fieldCount());
        EXPECT_TRUE(serverJetValue(q.field(at), p.into).has_value());
    }
}

}  // namespace
}  // namespace velunder
