#pragma once

#include <QProgressBar>

namespace velunder::app {

// A progress bar that shows an empty range (minimum equal to maximum, as for a table without
// rows) as an empty bar. Qt's bar would show such a range as a busy indicator and keep
// animating it after the conversion ended.
class TProgressBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velunder::app
