#include "app/ProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace velunder::app {

void TProgressBar::paintEvent(QPaintEvent* event) {
    if (minimum() != maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    // The style is never shown the empty range, so it starts no busy animation either.
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.maximum = option.minimum + 1;
    option.progress = option.minimum;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

}  // namespace velunder::app
