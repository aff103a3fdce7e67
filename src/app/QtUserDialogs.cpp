#include "app/QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace velunder::app {

namespace {

const QString kAccessFilter = QStringLiteral("Ms Access file (*.mdb)");
const QString kAccessAccdbFilter = QStringLiteral("Ms Access file (*.accdb)");
// Files are read in both formats.
const QString kAccessOpenFilter = QStringLiteral("Ms Access file (*.mdb *.accdb)");

std::optional<QString> runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void QtUserDialogs::message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void QtUserDialogs::warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

void QtUserDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

std::optional<QString> QtUserDialogs::saveAccessFile(QWidget* parent, bool accdb) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(accdb ? kAccessAccdbFilter : kAccessFilter);
    dialog.setDefaultSuffix(accdb ? QStringLiteral("accdb") : QStringLiteral("mdb"));
    // The conversion replaces the file anyway; asking first would only be in the way.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog);
}

std::optional<QString> QtUserDialogs::openAccessFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is taken too; the export reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kAccessOpenFilter);
    return runFileDialog(dialog);
}

std::optional<QString> QtUserDialogs::selectFolder(QWidget* parent) {
    QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select a folder to save db files"));
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

namespace {

std::optional<QString> runInputDialog(QWidget* parent, const QString& caption,
                                      const QString& prompt, QLineEdit::EchoMode echo) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, caption, prompt, echo, QString(), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<QString> QtUserDialogs::inputText(QWidget* parent, const QString& caption,
                                                const QString& prompt) {
    return runInputDialog(parent, caption, prompt, QLineEdit::Normal);
}

std::optional<QString> QtUserDialogs::inputPassword(QWidget* parent, const QString& caption,
                                                    const QString& prompt) {
    return runInputDialog(parent, caption, prompt, QLineEdit::Password);
}

}  // namespace velunder::app
