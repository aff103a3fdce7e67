/*
 * Sets up the fixed-size dialog around the script text and wires its three buttons: one accepts,
 * one empties the text and leaves the dialog open, one rejects.
 */
#include "app/LogForm.h"

#include "ui_LogForm.h"

namespace velunder::app {

TLogFm::TLogFm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::LogFm>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(632, 435);
    connect(ui_->BnRun, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// Defined here because unique_ptr can delete Ui::LogFm only where that type is complete.
TLogFm::~TLogFm() = default;

QPlainTextEdit* TLogFm::Memo1() const {
    return ui_->Memo1;
}

void TLogFm::Button1Click() {
    ui_->Memo1->clear();
}

void TLogFm::Button2Click() {
    reject();
}

}  // namespace velunder::app
