#pragma once

#include <QDialog>
#include <memory>

class QPlainTextEdit;

namespace Ui {
class LogFm;
}

namespace velunder::app {

// The review dialog of a generated SQL script: "Run" accepts the (possibly edited) text,
// "Close", Esc and the window's close button let nothing run.
class TLogFm : public QDialog {
  public:
    explicit TLogFm(QWidget* parent = nullptr);
    ~TLogFm() override;

    QPlainTextEdit* Memo1() const;

    void Button1Click();
    void Button2Click();

  private:
    std::unique_ptr<Ui::LogFm> ui_;
};

}  // namespace velunder::app
