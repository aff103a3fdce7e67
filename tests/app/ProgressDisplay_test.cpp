// The progress display, driven by firing the converter module's events as a conversion does.

#include <QImage>
#include <QProgressBar>

#include "AppFixture.h"
#include "app/TickCount.h"

namespace velunder::test {
namespace {

class ProgressDisplay : public AppFixture {
  protected:
    QProgressBar* bar(const char* name) { return child<QProgressBar>(name); }

    // Fires the rows of one table and returns every value the row label took on the way.
    std::vector<QString> copyRows(std::int64_t rows) {
        std::vector<QString> shown;
        QString last = text("LbRowCurrent");
        for (std::int64_t r = 1; r <= rows; ++r) {
            Fire(module.OnRowCopied, &module, r);
            if (text("LbRowCurrent") != last) {
                last = text("LbRowCurrent");
                shown.push_back(last);
            }
        }
        return shown;
    }
};

TEST_F(ProgressDisplay, SevenRowsShowEveryRow) {
    Fire(module.OnConvertBegin, &module, "shop", 2);
    Fire(module.OnTableBegin, &module, "items", 7, 1);
    EXPECT_EQ(copyRows(7), (std::vector<QString>{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(bar("ProgressRow")->value(), 7);
    EXPECT_EQ(text("LbDb"), "shop");
    EXPECT_EQ(text("LbTable"), "items");
    EXPECT_EQ(text("LbTableCurrent"), "1");
    EXPECT_EQ(text("LbTableTotal"), "2");
}

TEST_F(ProgressDisplay, AHundredRowsMoveTheDisplayInStepsAndEndOnTheLastRow) {
    Fire(module.OnConvertBegin, &module, "shop", 2);
    Fire(module.OnTableBegin, &module, "orders", 100, 1);
    std::vector<QString> expected;
    for (int r = 6; r <= 96; r += 6) {
        expected.push_back(QString::number(r));
    }
    // A finished table reads as finished.
    expected.push_back("100");
    const std::vector<QString> shown = copyRows(100);
    EXPECT_EQ(shown, expected);
    EXPECT_LE(shown.size(), 20u);
    EXPECT_EQ(text("LbRowTotal"), "100");
    EXPECT_EQ(bar("ProgressRow")->value(), 100);
    EXPECT_EQ(bar("ProgressRow")->maximum(), 100);
    EXPECT_EQ(form.LastShownRow, 100);

    Fire(module.OnTableBegin, &module, "customers", 30, 2);
    EXPECT_EQ(text("LbRowCurrent"), "100");
    EXPECT_EQ(text("LbRowTotal"), "30");
    EXPECT_EQ(bar("ProgressRow")->value(), 0);
    EXPECT_EQ(form.LastShownRow, 0);
    EXPECT_EQ(text("LbTableCurrent"), "2");
    EXPECT_EQ(bar("ProgressTable")->value(), bar("ProgressTable")->maximum());
    // With 30 rows the step is 1: every second row, the last one among them.
    EXPECT_EQ(copyRows(30).size(), 15u);
    EXPECT_EQ(text("LbRowCurrent"), "30");
}

TEST_F(ProgressDisplay, EveryTableEndsOnItsRowCount) {
    // Counts whose last row falls between two steps.
    for (const std::int64_t rows : {std::int64_t{21}, std::int64_t{299}, std::int64_t{30'001}}) {
        SCOPED_TRACE(rows);
        Fire(module.OnConvertBegin, &module, "big", 1);
        Fire(module.OnTableBegin, &module, "t", rows, 1);
        copyRows(rows);
        EXPECT_EQ(text("LbRowCurrent"), QString::number(rows));
        EXPECT_EQ(bar("ProgressRow")->value(), bar("ProgressRow")->maximum());
    }
}

TEST_F(ProgressDisplay, ATableWithoutRowsAndAHugeTableStayWithinTheBar) {
    Fire(module.OnConvertBegin, &module, "shop", 2);
    Fire(module.OnTableBegin, &module, "empty", 0, 1);
    EXPECT_EQ(bar("ProgressRow")->maximum(), 0);
    EXPECT_EQ(text("LbRowTotal"), "0");

    // More rows than a progress bar can count: the labels stay exact.
    const std::int64_t huge = 5'000'000'000;
    Fire(module.OnTableBegin, &module, "log", huge, 2);
    EXPECT_EQ(text("LbRowTotal"), "5000000000");
    Fire(module.OnRowCopied, &module, huge);
    EXPECT_EQ(text("LbRowCurrent"), "5000000000");
    EXPECT_EQ(bar("ProgressRow")->value(), bar("ProgressRow")->maximum());
}

TEST_F(ProgressDisplay, AnEmptyRangeShowsAnEmptyBarNotABusyOne) {
    // Qt draws a range of 0 to 0 as a busy indicator that keeps moving; here it looks like an
    // empty bar, as before the first conversion.
    const QImage emptyRow = bar("ProgressRow")->grab().toImage();
    const QImage emptyTable = bar("ProgressTable")->grab().toImage();
    Fire(module.OnConvertBegin, &module, "shop", 0);
    EXPECT_EQ(bar("ProgressTable")->maximum(), 0);
    EXPECT_EQ(bar("ProgressTable")->grab().toImage(), emptyTable);

    Fire(module.OnConvertBegin, &module, "shop", 1);
    Fire(module.OnTableBegin, &module, "empty", 0, 1);
    EXPECT_EQ(bar("ProgressRow")->maximum(), 0);
    EXPECT_EQ(bar("ProgressRow")->grab().toImage(), emptyRow);
    QTest::qWait(100);  // a busy indicator would have moved on
    EXPECT_EQ(bar("ProgressRow")->grab().toImage(), emptyRow);
}

TEST_F(ProgressDisplay, ElapsedTimeSurvivesAWrapOfTheTickCount) {
    EXPECT_EQ(app::TicksSince(0xFFFFFF00u, 0x00000100u), 0x200u);
    EXPECT_EQ(app::TicksSince(1000u, 2234u), 1234u);
}

TEST_F(ProgressDisplay, TheEndShowsTheTimeReloadsTheListAndRestoresTheCursor) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    const int databases = list()->count();
    ASSERT_GT(databases, 0);
    list()->item(0)->setCheckState(Qt::Checked);

    Fire(module.OnConvertBegin, &module, "shop", 3);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    Fire(module.OnTableBegin, &module, "t3", 0, 3);
    EXPECT_EQ(text("LbTableCurrent"), "3");
    EXPECT_EQ(text("LbTableTotal"), "3");
    EXPECT_EQ(bar("ProgressTable")->value(), bar("ProgressTable")->maximum());
    form.StartTicks -= 1234;  // as if the conversion had begun 1234 ms earlier
    Fire(module.OnConvertEnd, &module);

    const int used = text("LbTimeUsed").toInt();
    EXPECT_GE(used, 1234);
    EXPECT_LT(used, 1234 + 60'000);
    EXPECT_EQ(form.StartTicks, static_cast<std::uint32_t>(used));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(list()->count(), databases);
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked);

    // A conversion that stopped without its end left the hourglass; the next end clears it.
    Fire(module.OnConvertBegin, &module, "a", 1);
    Fire(module.OnConvertBegin, &module, "b", 1);
    Fire(module.OnConvertEnd, &module);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace velunder::test
