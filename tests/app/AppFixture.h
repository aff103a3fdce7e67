#pragma once

// The program as start-up assembles it (main window, converter module, review dialog), with the
// standard dialogs answered by the test and the module's Access conversion observable.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "app/DialogMessageSink.h"
#include "app/FormMain.h"
#include "app/LogForm.h"
#include "app/UserDialogs.h"
#include "module/DataAccMySql.h"

// Texts in failure messages as text, not as a list of 2-byte objects.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace velunder::test {

// Records every message box and answers the other dialogs from queues (cancel when empty).
class ScriptedDialogs : public app::UserDialogs {
  public:
    void message(QWidget*, const QString& text) override {
        messages.push_back(text);
        if (onMessage) {
            onMessage(text);
        }
    }
    // Runs while a message box would be open.
    std::function<void(const QString&)> onMessage;
    void warning(QWidget*, const QString& text) override { warnings.push_back(text); }
    void error(QWidget*, const QString& text) override { errors.push_back(text); }
    // Answered from `replies` (the second button when empty).
    bool ask(QWidget*, const QString& text, const QString& accept, const QString&) override {
        questions.push_back(text);
        asked.push_back("ask:" + accept.toStdString());
        if (replies.empty()) {
            return false;
        }
        const bool reply = replies.front();
        replies.pop_front();
        return reply;
    }
    // Answered from `choices` (the last button when empty).
    int choose(QWidget*, const QString& text, const QStringList& buttons) override {
        questions.push_back(text);
        asked.push_back("choose:" + buttons.join('|').toStdString());
        if (choices.empty()) {
            return static_cast<int>(buttons.size()) - 1;
        }
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    // Records the tables listed and answers from `tableAnswers` (Cancel when empty).
    std::optional<std::vector<ExistingTable>> askExistingTables(
        QWidget*, const QString& file, const QStringList& tables) override {
        asked.push_back("existing tables:" + file.toStdString());
        listedTables.push_back(tables);
        if (tableAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = tableAnswers.front();
        tableAnswers.pop_front();
        return answer;
    }
    std::optional<QString> saveAccessFile(QWidget*, bool accdb, const QString& folder) override {
        saveAsAccdb.push_back(accdb);
        pickerFolders.push_back(folder);
        return next("save");
    }
    std::optional<QString> openAccessFile(QWidget*, const QString& folder) override {
        pickerFolders.push_back(folder);
        return next("open");
    }
    std::optional<QString> selectFolder(QWidget*, const QString& folder) override {
        pickerFolders.push_back(folder);
        return next("folder");
    }
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt,
                                     const QString& text) override {
        inputPrompts.push_back(prompt);
        inputStarts.push_back(text);
        return next("input:" + caption.toStdString());
    }
    std::optional<QString> inputPassword(QWidget*, const QString& caption,
                                         const QString& prompt) override {
        prompts.push_back(prompt);
        return next("password:" + caption.toStdString());
    }
    bool showDocument(QWidget*, const QString& file) override {
        shownDocuments.push_back(file);
        return documentShown;
    }

    std::vector<QString> messages, warnings, errors;
    // The prompts of the password boxes, in order.
    std::vector<QString> prompts;
    // The prompts of the text boxes and the texts they started with.
    std::vector<QString> inputPrompts, inputStarts;
    // The questions asked, and the replies to give them.
    std::vector<QString> questions;
    std::deque<bool> replies;
    // The buttons to choose in the questions of more than two buttons, by index.
    std::deque<int> choices;
    // The tables each box of existing tables listed, and the answers to give them.
    std::vector<QStringList> listedTables;
    std::deque<std::vector<ExistingTable>> tableAnswers;
    // The folder each file or folder picker opened in.
    std::vector<QString> pickerFolders;
    // The documents shown, and whether a viewer showed them.
    std::vector<QString> shownDocuments;
    bool documentShown = true;
    // For each save dialog: whether it offered .accdb files.
    std::vector<bool> saveAsAccdb;
    // Which dialogs were asked, in order.
    std::vector<std::string> asked;
    std::deque<std::optional<QString>> answers;

  private:
    std::optional<QString> next(const std::string& kind) {
        asked.push_back(kind);
        if (answers.empty()) {
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct AccessCall {
    std::string database, file;
    bool structureOnly;
    bool operator==(const AccessCall&) const = default;
};

// The real module, except that ConvertToAccess records its arguments and, when the test gives
// one, runs a stand-in conversion; without one it goes to the module's own.
class ObservedModule : public TDataModAcMySql {
  public:
    using TDataModAcMySql::TDataModAcMySql;
    void ConvertToAccess(const std::string& database, const std::string& file,
                         bool structureOnly) override {
        accessCalls.push_back({database, file, structureOnly});
        if (!conversion) {
            TDataModAcMySql::ConvertToAccess(database, file, structureOnly);
            return;
        }
        conversion();
    }
    std::vector<AccessCall> accessCalls;
    std::function<void()> conversion;
};

class AppFixture : public ::testing::Test {
  protected:
    AppFixture() : form(dialogs), sink(dialogs, &form), module(sink), logFm(&form) {
        module.DataModuleCreate();
        form.Attach(module, logFm);
        form.show();
        QApplication::processEvents();
    }

    template <class W>
    W* child(const char* name) {
        W* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAction* action(const char* name) { return child<QAction>(name); }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    QListWidget* list() { return child<QListWidget>("DBListBox"); }

    void connectTo(const ServerSettings& s, const QString& password) {
        form.PresetConnection(QString::fromStdString(s.host), QString::number(s.port),
                              QString::fromStdString(s.user), password);
        action("A_Connect")->trigger();
    }

    // A click on a line of the database list, as the user makes it (on the text, not the box).
    void clickLine(int row) {
        QListWidget* l = list();
        QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    }

    // A click on the check box of a line, where the style draws it.
    void clickCheckBox(int row) {
        QListWidget* l = list();
        QStyleOptionViewItem option;
        option.initFrom(l->viewport());
        option.rect = l->visualItemRect(l->item(row));
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = l->item(row)->text();
        option.checkState = l->item(row)->checkState();
        const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                                     l->viewport());
        ASSERT_TRUE(option.rect.contains(box.center()));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
    }

    ScriptedDialogs dialogs;
    app::TFmMain form;
    app::DialogMessageSink sink;
    ObservedModule module;
    app::TLogFm logFm;
};

}  // namespace velunder::test
