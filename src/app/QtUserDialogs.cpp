/*
 * Puts the window's questions to the user through modal Qt dialogs and turns the outcome into
 * plain values. A dialog is built for one call, blocks until it is closed and is then destroyed,
 * so nothing is remembered between calls. Cancelling a picker or an input box gives an empty
 * optional, while the questions with buttons fall back to their cautious button. Both Access file
 * pickers are configured by their method and then run by one shared helper.
 */
#include "app/QtUserDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "app/ExistingTablesDialog.h"

namespace velunder::app {

namespace {

// Saving offers one format at a time, because the caller has already fixed it through `accdb`.
const QString kAccessFilter = QStringLiteral("Ms Access file (*.mdb)");
const QString kAccessAccdbFilter = QStringLiteral("Ms Access file (*.accdb)");
// Files are read in both formats.
const QString kAccessOpenFilter = QStringLiteral("Ms Access file (*.mdb *.accdb)");

// Runs a picker that is already configured. Cancel and an empty selection both give nothing, so
// constFirst below has an element to return.
std::optional<QString> runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // constFirst refers into a temporary list; the optional copies the string before that list
    // dies at the end of the statement.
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

bool QtUserDialogs::ask(QWidget* parent, const QString& text, const QString& accept,
                        const QString& reject) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(reject, QMessageBox::RejectRole);
    // Enter must not replace a file or start anything by accident.
    box.setDefaultButton(no);
    // Esc and the window's close button count as a click on this button, so clickedButton() is
    // then `no` and the result is false.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// Finds the clicked button by its pointer, so the index follows the order of `buttons` and not the
// order on screen. With three captions, the second gives 1 and Esc gives 2.
int QtUserDialogs::choose(QWidget* parent, const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, parent);
    std::vector<QPushButton*> added;
    for (const QString& caption : buttons) {
        added.push_back(box.addButton(caption, QMessageBox::ActionRole));
    }
    // back() needs at least one button, so an empty list returns -1 and shows no box.
    if (added.empty()) {
        return -1;
    }
    box.setDefaultButton(added.back());
    box.setEscapeButton(added.back());
    box.exec();
    const auto chosen = std::find(added.begin(), added.end(), box.clickedButton());
    // A clicked button that is not in the list counts as the last, cautious one.
    return chosen == added.end() ? static_cast<int>(added.size()) - 1
                                 : static_cast<int>(chosen - added.begin());
}

std::optional<std::vector<ExistingTable>> QtUserDialogs::askExistingTables(
    QWidget* parent, const QString& file, const QStringList& tables) {
    TExistingTablesFm box(file, tables, parent);
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The answers are taken while the box still exists; it is destroyed on return.
    return box.Answers();
}

std::optional<QString> QtUserDialogs::saveAccessFile(QWidget* parent, bool accdb,
                                                     const QString& folder) {
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(accdb ? kAccessAccdbFilter : kAccessFilter);
    // Added to a name typed without an extension: "stock" becomes "stock.mdb" or "stock.accdb".
    dialog.setDefaultSuffix(accdb ? QStringLiteral("accdb") : QStringLiteral("mdb"));
    // The copy asks before it replaces a file, also for a path typed into the edit; asking here
    // as well would ask twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog);
}

std::optional<QString> QtUserDialogs::openAccessFile(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is taken too; the export reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kAccessOpenFilter);
    return runFileDialog(dialog);
}

std::optional<QString> QtUserDialogs::selectFolder(QWidget* parent, const QString& folder) {
    QString chosen = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select a folder to save db files"), folder);
    // Qt reports a cancelled folder picker as an empty string.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

namespace {

std::optional<QString> runInputDialog(QWidget* parent, const QString& caption,
                                      const QString& prompt, QLineEdit::EchoMode echo) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, caption, prompt, echo, QString(), &ok);
    // The flag, not the text, tells Cancel from OK: an empty entry that was confirmed is returned
    // as an empty string.
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

}  // namespace

std::optional<QString> QtUserDialogs::inputText(QWidget* parent, const QString& caption,
                                                const QString& prompt, const QString& text) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    // OK stays disabled while the text is blank; the dialog builds its buttons when shown.
    auto follow = [&dialog](const QString& value) {
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
                ok->setEnabled(!IsBlank(value));
            }
        }
    };
    QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, follow);
    // Queued, so that it runs inside exec()'s event loop, when there are buttons to find. A direct
    // call here would leave OK enabled for a blank starting text, since textValueChanged fires
    // only on a later change.
    QMetaObject::invokeMethod(
        &dialog, [&] { follow(dialog.textValue()); }, Qt::QueuedConnection);
    if (dialog.exec() != QDialog::Accepted || IsBlank(dialog.textValue())) {
        return std::nullopt;
    }
    // Returned as typed: trimming serves only the blank test, so spaces around the text are kept.
    return dialog.textValue();
}

std::optional<QString> QtUserDialogs::inputPassword(QWidget* parent, const QString& caption,
                                                    const QString& prompt) {
    return runInputDialog(parent, caption, prompt, QLineEdit::Password);
}

bool QtUserDialogs::showDocument(QWidget*, const QString& file) {
    // fromLocalFile treats the name as a path, so a "#" or "%" in it is not read as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace velunder::app
