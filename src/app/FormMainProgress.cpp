// The progress display: the four handlers of the converter module's conversion events.

#include <QApplication>
#include <algorithm>
#include <limits>

#include "app/FormMain.h"
#include "app/TickCount.h"
#include "ui_FmMain.h"

namespace velunder::app {

namespace {

// The row display moves at most this many times per table (and once more for the last row), so
// large tables cost next to nothing.
constexpr std::int64_t kRowSteps = 20;

// Progress bars hold int ranges; a larger row count pins the bar, the labels stay exact.
int BarValue(std::int64_t value) {
    return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

void TFmMain::ShowConvertBegin(TDataModAbstract*, const std::string& databaseName, int tableCount) {
    // Not stacked: an earlier conversion that stopped on an error may have left it set.
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ui_->ProgressTable->setValue(0);
    ui_->ProgressTable->setMaximum(tableCount);
    ui_->LbTableTotal->setText(QString::number(tableCount));
    ui_->LbTableCurrent->setText(QStringLiteral("0"));
    ui_->LbRowCurrent->setText(QStringLiteral("0"));
    ui_->LbRowTotal->setText(QStringLiteral("0"));
    ui_->LbDb->setText(QString::fromStdString(databaseName));
    ui_->ProgressRow->setValue(0);
    StartTicks = TickCount();
}

void TFmMain::ShowTableBegin(TDataModAbstract*, const std::string& tableName, std::int64_t rowCount,
                             int tableNumber) {
    ui_->ProgressRow->setValue(0);
    ui_->ProgressRow->setMaximum(BarValue(rowCount));
    rowTotal_ = rowCount;
    LastShownRow = 0;
    ui_->ProgressTable->setValue(tableNumber);
    ui_->LbTableCurrent->setText(QString::number(tableNumber));
    ui_->LbRowTotal->setText(QString::number(rowCount));
    ui_->LbTable->setText(QString::fromStdString(tableName));
    QApplication::processEvents();
}

void TFmMain::ShowRowCopied(TDataModAbstract*, std::int64_t rowNumber) {
    const std::int64_t step = rowTotal_ / kRowSteps;
    // The table's last row is always shown, so a finished table reads as finished.
    if (step >= rowNumber - LastShownRow && rowNumber != rowTotal_) {
        return;
    }
    ui_->ProgressRow->setValue(BarValue(rowNumber));
    LastShownRow = rowNumber;
    ui_->LbRowCurrent->setText(QString::number(rowNumber));
    QApplication::processEvents();
}

void TFmMain::ShowConvertEnd(TDataModAbstract*) {
    StartTicks = TicksSince(StartTicks, TickCount());
    ui_->LbTimeUsed->setText(QString::number(StartTicks));
    RefreshDatabaseList();
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace velunder::app
