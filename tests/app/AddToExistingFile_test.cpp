// "Save to file" naming a file that exists: replace it, add the tables to it, or cancel; adding
// asks once about the tables the file has already.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "AppFixture.h"
#include "DatabasePassword.h"
#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "app/ExistingTablesDialog.h"
#include "app/QtUserDialogs.h"
#include "jet/api/Writing.h"

namespace velunder::test {
namespace {

using Answers = std::map<std::string, ExistingTable>;

// Binary mode keeps every byte as it is on disk, with no line-end translation, so two results can
// be compared to show an untouched file. A file that cannot be opened gives an empty string.
std::string bytesOf(const QString& file) {
    std::ifstream in(file.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Jet 4 file with a table of each name (one text column, one row "kept").
void makeAccessFile(const QString& file, const std::vector<std::string>& tables) {
    jet::DatabaseWriter writer(file.toStdString(), jet::JetVersion::Jet4);
    for (const std::string& name : tables) {
        jet::TableDesign design;
        design.name = name;
        design.columns.emplace_back().name = "name";
        writer.appendRow(writer.createTable(design), std::vector<jet::Value>{std::string("kept")});
    }
    writer.close();
}

class AddToExistingFile : public AppFixture {
  protected:
    // Connects and picks a scratch database holding the tables Items, orders and fresh; the
    // stand-in conversion records what the module was told about the existing file.
    void SetUp() override {
        VELUNDER_REQUIRE_TEST_SERVER(server);
        db_ = std::make_unique<ScratchDatabase>(server, "_into");
        // The spelling matters: tests give the file "ITEMS" or "Orders", which match these names
        // in letters but not in case, while "fresh" is in none of the files they make.
        for (const char* table : {"Items", "orders", "fresh"}) {
            db_->admin().execute("CREATE TABLE " + db_->quoted() + "." + table +
                                 " (id INT PRIMARY KEY, name VARCHAR(20))");
        }
        ASSERT_TRUE(dir_.isValid());
        connectTo(server, QString::fromStdString(server.password));
        const auto found = list()->findItems(QString::fromStdString(db_->name()), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        clickLine(list()->row(found.front()));
        // Both members are recorded while the conversion runs, because copyInto expects them to be
        // reset by the time the action returns.
        module.conversion = [this] {
            seen.push_back(module.IntoExisting);
            passwords.push_back(module.AccessPassword);
        };
    }

    // One copy into `file`, the questions answered as given.
    void copyInto(const QString& file, std::deque<int> choices,
                  std::deque<std::vector<ExistingTable>> tableAnswers = {}) {
        // These lists are emptied for each run, whereas `seen`, `passwords`, the warnings and
        // module.accessCalls go on growing, so the tests' counts of those span the runs so far.
        dialogs.asked.clear();
        dialogs.listedTables.clear();
        dialogs.choices = std::move(choices);
        dialogs.tableAnswers = std::move(tableAnswers);
        child<QLineEdit>("Edit1")->setText(file);
        // trigger() runs the whole copy before it returns, dialogs included, which is why the
        // results can be checked on the next lines.
        action("A_CopyTables")->trigger();
        // Nothing of this run's answers or password stays for the next one.
        EXPECT_FALSE(module.IntoExisting.enabled);
        EXPECT_TRUE(module.IntoExisting.perTable.empty());
        EXPECT_EQ(module.AccessPassword, "");
    }

    // ScriptedDialogs::choose records the buttons joined by "|"; a button's position in this
    // string is the choice to queue: 0 replaces, 1 adds, 2 cancels.
    static constexpr const char* kQuestion = "choose:Replace|Add the tables to it|Cancel";
    std::unique_ptr<ScratchDatabase> db_;
    QTemporaryDir dir_;
    std::vector<IntoExistingFile> seen;
    std::vector<std::string> passwords;
};

TEST_F(AddToExistingFile, AddingAsksOnceAboutTheTablesTheFileHasAndHandsOnTheAnswers) {
    const QString file = dir_.filePath("app.mdb");
    makeAccessFile(file, {"ITEMS", "Orders", "other"});
    const std::string before = bytesOf(file);

    // The answers pair up with the listed tables by position: Append belongs to "Items" and Skip
    // to "orders". "other" is in the file alone and "fresh" on the server alone, so neither is
    // asked about.
    copyInto(file, {1}, {{ExistingTable::Append, ExistingTable::Skip}});
    const std::string boxAsked = "existing tables:" + file.toStdString();
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{kQuestion, boxAsked}));
    // The server's spelling, the clashes only, in one box.
    EXPECT_EQ(dialogs.listedTables, (std::vector<QStringList>{{"Items", "orders"}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].enabled);
    EXPECT_EQ(seen[0].onClash, ExistingTable::Fail);
    EXPECT_EQ(seen[0].perTable,
              (Answers{{"Items", ExistingTable::Append}, {"orders", ExistingTable::Skip}}));

    // The next run replaces the file, without the first run's answers.
    copyInto(file, {0});
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{kQuestion});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].enabled);
    EXPECT_TRUE(seen[1].perTable.empty());

    // Cancel in the box of tables: no copy starts.
    copyInto(file, {1}, {});
    // The empty queue of table answers makes the box return no value, so both dialogs were shown
    // but the conversion was not reached a third time and accessCalls stays at 2.
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{kQuestion, boxAsked}));
    EXPECT_EQ(module.accessCalls.size(), 2u);
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
}

TEST_F(AddToExistingFile, NoClashesAsksNothingMoreAndAFileThatIsNoAccessFileIsRefused) {
    const QString plain = dir_.filePath("plain.mdb");
    // "items_old" begins like the server's "Items" and must not count as a clash: whole names are
    // compared.
    makeAccessFile(plain, {"other", "items_old"});
    copyInto(plain, {1});
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{kQuestion});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].enabled);
    EXPECT_TRUE(seen[0].perTable.empty());

    const QString text = dir_.filePath("notes.mdb");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the copy looks at it.
    std::ofstream(text.toStdString()) << "not an Access file";
    copyInto(text, {1});
    EXPECT_EQ(seen.size(), 1u);
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_TRUE(dialogs.warnings[0].startsWith("The tables cannot be added to " + text + ": "))
        << dialogs.warnings[0].toStdString();
    EXPECT_EQ(bytesOf(text), "not an Access file");

    // Cancel at the first question starts nothing.
    copyInto(text, {2});
    // With no choice queued, choose returns the last button, 3 - 1 = 2, so this run cancels like
    // the one above.
    copyInto(text, {});
    EXPECT_EQ(module.accessCalls.size(), 1u);
}

TEST_F(AddToExistingFile, AProtectedFileAsksForItsPasswordBeforeItsTablesAreRead) {
    const QString file = dir_.filePath("locked.mdb");
    makeProtectedFile(file.toStdString(), "secret");  // holds Items

    // The first answer fails to open the file and brings the box up again; the second, no value,
    // cancels it. That makes two password entries in the record and no conversion.
    dialogs.answers = {QString("wrong"), std::nullopt};
    copyInto(file, {1});
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{kQuestion, "password:Database password",
                                                       "password:Database password"}));
    EXPECT_TRUE(seen.empty());

    dialogs.answers = {QString("secret")};
    copyInto(file, {1}, {{ExistingTable::Replace}});
    EXPECT_EQ(dialogs.listedTables, (std::vector<QStringList>{{"Items"}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].perTable, (Answers{{"Items", ExistingTable::Replace}}));
    // The copy opens the file with the password that opened it here.
    EXPECT_EQ(passwords, std::vector<std::string>{"secret"});
}

// The tables really go into the file, which keeps its own; the receipt speaks of what was added.
TEST_F(AddToExistingFile, TheServersTablesGoIntoTheFileBesideItsOwn) {
    db_->admin().execute("INSERT INTO " + db_->quoted() + ".Items VALUES (1, 'pen')");
    db_->admin().execute("INSERT INTO " + db_->quoted() + ".fresh VALUES (7, 'ink')");
    const QString file = dir_.filePath("app.mdb");
    makeAccessFile(file, {"ITEMS", "orders", "other"});
    module.conversion = nullptr;  // the module's own copy

    copyInto(file, {1}, {{ExistingTable::Replace, ExistingTable::Skip}});
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    const std::string f = shellQuote(file.toStdString());
    EXPECT_EQ(runCommand("mdb-export " + f + " other").out, "name\n\"kept\"\n");
    // The server's table is empty and has two columns, so the single column with "kept" shows that
    // the file's own table survived.
    EXPECT_EQ(runCommand("mdb-export " + f + " orders").out, "name\n\"kept\"\n");
    EXPECT_EQ(runCommand("mdb-export " + f + " Items").out, "id,name\n1,\"pen\"\n");
    EXPECT_EQ(runCommand("mdb-export " + f + " fresh").out, "id,name\n7,\"ink\"\n");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), "The tables were added to " + file +
                                           ".\nok Items 1\nok fresh 1\nLeft as the file had "
                                           "them: orders");
}

// Runs `user` on the box of existing tables once it is open.
void whenTablesBoxOpens(const std::function<void(app::TExistingTablesFm&)>& user) {
    // The timer has to be queued before the box is opened: the box's own event loop then runs it
    // while the call that opened the box is still waiting. `user` is captured by copy because the
    // caller's function object may be gone by then.
    QTimer::singleShot(0, [user] {
        auto* box = dynamic_cast<app::TExistingTablesFm*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        user(*box);
    });
}

TEST(QtUserDialogs, TheBoxOfExistingTablesTakesAnAnswerPerTableOrNone) {
    app::QtUserDialogs dialogs;
    QStringList labels;
    whenTablesBoxOpens([&](app::TExistingTablesFm& box) {
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            labels.push_back(label->text());
        }
        box.Choice(1)->setCurrentIndex(1);
        box.Choice(2)->setCurrentIndex(2);
        box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto answers =
        dialogs.askExistingTables(nullptr, "/tmp/app.mdb", {"a", "<b>bold</b>", "c"});
    // Left alone, a row keeps the file's table.
    EXPECT_EQ(answers, (std::vector<ExistingTable>{ExistingTable::Skip, ExistingTable::Replace,
                                                   ExistingTable::Append}));
    EXPECT_TRUE(labels.contains("<b>bold</b>")) << labels.join('|').toStdString();

    whenTablesBoxOpens([](app::TExistingTablesFm& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    // Closing the box gives no value at all, which differs from a list of Skip answers.
    EXPECT_EQ(dialogs.askExistingTables(nullptr, "/tmp/app.mdb", {"a"}), std::nullopt);
}

TEST(QtUserDialogs, TheQuestionOfThreeButtonsFallsBackOnTheLast) {
    app::QtUserDialogs dialogs;
    const QStringList buttons{"Replace", "Add the tables to it", "Cancel"};
    struct Case {
        std::function<void(QMessageBox&)> user;
        int expected;
    };
    // Return, Escape and closing the box must each give the last button, index 2, so a hasty key
    // press changes nothing; an explicit click on the second button gives its index, 1.
    const std::vector<Case> cases = {
        {[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 2},
        {[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 2},
        {[](QMessageBox& box) { box.close(); }, 2},
        {[](QMessageBox& box) {
             // The button is looked up by its text, since a message box arranges its buttons by
             // the platform's layout and not by the order they were given.
             for (QAbstractButton* button : box.buttons()) {
                 if (button->text() == "Add the tables to it") {
                     button->click();
                 }
             }
         },
         1},
    };
    for (const Case& c : cases) {
        // Holding `c` by reference works because choose does not return until the box is closed,
        // within the same pass of the loop.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            c.user(*box);
        });
        EXPECT_EQ(dialogs.choose(nullptr, "file.mdb already exists.", buttons), c.expected);
    }
}

}  // namespace
}  // namespace velunder::test
