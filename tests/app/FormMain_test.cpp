// The main window: its first state, connecting, the database list, the save mode of the
// "MySql to Access" tab, the path edits, the copy actions, the error boundary and the
// documentation its link opens.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>

#include <unistd.h>

#include "AppFixture.h"
#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "app/Documentation.h"
#include "app/QtUserDialogs.h"
#include "common/Exception.h"

namespace velunder::test {
namespace {

using FormMain = AppFixture;

// No server is needed here: these are the values the window has before any connection or input.
// The four copy actions start disabled because both path edits are still empty, while the actions
// for connecting and choosing files are ready at once.
TEST_F(FormMain, StartsWithTheFormsControlsTextsAndStates) {
    EXPECT_EQ(form.windowTitle(), "Velunder");
    EXPECT_EQ(text("LbProductName"), "Velunder");
    EXPECT_EQ(form.size(), QSize(552, 397));
    // Equal limits keep the user from resizing the window, so the size checked above is the one it
    // keeps.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    auto* tabs = child<QTabWidget>("PageControl1");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Access to MySql");
    EXPECT_EQ(tabs->tabText(1), "MySql to Access");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>("ComboTableType")->currentText(), "MyISAM");
    EXPECT_EQ(child<QComboBox>("ComboAccessType")->currentText(), "MS Access 2000/XP");
    EXPECT_EQ(module.EngineType, 5);
    // The tab widget and the copy buttons become usable only through a successful connect. The
    // connection tests read this panel's state as the sign that one is open.
    EXPECT_FALSE(child<QWidget>("Panel1")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("ChkEditSql")->isChecked());
    EXPECT_FALSE(module.OnEditSql);
    EXPECT_TRUE(form.SingleFile);
    EXPECT_EQ(list()->count(), 0);

    EXPECT_EQ(child<QLineEdit>("HostEd")->text(), "localhost");
    EXPECT_EQ(child<QLineEdit>("UserEd")->text(), "root");
    EXPECT_EQ(child<QLineEdit>("PwdEd")->text(), "");
    EXPECT_EQ(child<QLineEdit>("PwdEd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("PortEd")->text(), "3306");

    // Buttons show their action's caption, hint and state.
    struct Shown {
        // One row ties a button to its action. The caption and hint are read from the button but
        // the enabled state from both, so a button that stopped following its action would fail
        // here.
        const char* button;
        const char* action;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    // Captions are compared exactly, trailing blanks included. BnOpen shows "Open file ... "
    // although its action's text is "Open file ...", and BnSave loses its trailing blank once the
    // save mode has been switched to folders and back.
    for (const Shown& s : {
             Shown{"BnConnect", "A_Connect", "Connect", "Connect to MySQL server", true},
             Shown{"BnDisconnect", "A_Disconnect", "Disconnect", "", true},
             Shown{"BnSave", "A_SelectSave", "Save to file ... ",
                   "Save selected database to a file", true},
             Shown{"BnCopyStructure", "A_CopyStructures", "Copy structures",
                   "Copy structures of tables", false},
             Shown{"BnExecute", "A_CopyTables", "Copy tables",
                   "Copy structures and contents of tables", false},
             Shown{"BnOpen", "A_SelectOpen", "Open file ... ", "", true},
             Shown{"Button1", "A_CopyStructures2Sql", "Copy structures",
                   "Copy structures of tables", false},
             Shown{"Button2", "A_CopyTables2Sql", "Copy tables",
                   "Copy structures and contents of tables", false},
         }) {
        SCOPED_TRACE(s.button);
        auto* b = child<QPushButton>(s.button);
        EXPECT_EQ(b->text(), s.caption);
        EXPECT_EQ(b->toolTip(), s.hint);
        // The button's own state: those on the panel are also disabled with the panel.
        EXPECT_EQ(!b->testAttribute(Qt::WA_ForceDisabled), s.enabled);
        EXPECT_EQ(action(s.action)->isEnabled(), s.enabled);
    }
    EXPECT_EQ(action("A_SelectOpen")->text(), "Open file ...");

    // The element type is deduced from the first entry alone, the only one that names std::pair.
    // Whichever entry comes first has to keep that type, or the loop does not compile.
    for (auto [label, first] : {std::pair{"LbDb", ""},
                                {"LbTable", "Table "},
                                {"LbTableCurrent", "0"},
                                {"LbTableTotal", "0"},
                                {"LbRowCurrent", "0"},
                                {"LbRowTotal", "0"},
                                {"Label5", "Time used (ms):"},
                                {"LbTimeUsed", "0"},
                                {"Label10", "V 1.8"}}) {
        EXPECT_EQ(text(label), first) << label;
    }
    EXPECT_EQ(child<QProgressBar>("ProgressTable")->value(), 0);
    EXPECT_EQ(child<QProgressBar>("ProgressRow")->value(), 0);
    // The documentation link reads the same on every machine.
    EXPECT_EQ(text("LbWeb"), "Velunder documentation (README.md)");

    // Tab order of the left column, into the panel.
    QStringList chain;
    // The focus chain is a ring through all widgets of the window, labels and containers included.
    // Those that take no focus are passed over, so eight steps from HostEd give eight names that
    // Tab can reach.
    QWidget* w = child<QWidget>("HostEd");
    for (int i = 0; i < 8; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus) {
            w = w->nextInFocusChain();
        }
        chain << w->objectName();
    }
    EXPECT_EQ(chain, QStringList({"HostEd", "UserEd", "PwdEd", "PortEd", "BnConnect",
                                  "BnDisconnect", "DBListBox", "PageControl1"}));
}

TEST_F(FormMain, AWrongPasswordAndAnUnreachableServerGetTheirOwnWarnings) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // Appending a character gives a wrong password whatever the right one is, even when that is
    // empty.
    connectTo(server, QString::fromStdString(server.password) + "x");
    // Nothing listens on port 1 of the loopback address.
    ServerSettings unreachable = server;
    // MySQL client libraries on Unix take "localhost" as the local socket, where the port plays no
    // part. With the numeric address the connection goes over TCP, so port 1 really decides the
    // outcome.
    unreachable.host = "127.0.0.1";
    unreachable.port = 1;
    connectTo(unreachable, QString::fromStdString(server.password));
    // Both attempts add to the same list, so the order also shows which attempt caused which text:
    // first the refused login, which names the user, then the general message for a server that
    // did not answer.
    EXPECT_EQ(dialogs.warnings,
              (std::vector<QString>{
                  QString::fromStdString("The MySQL server refused the login \"" + server.user +
                                         "\": the login or the password is wrong. Please check "
                                         "them."),
                  "Fail to connect. Please check settings and networks."}));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_FALSE(child<QWidget>("Panel1")->isEnabled());
    EXPECT_EQ(list()->count(), 0);
}

TEST_F(FormMain, TheDatabaseClickedLastDoesNotStopTheNextConnect) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // The server connected to next no longer holds the database clicked before, as a second
    // server would not.
    auto db = std::make_unique<ScratchDatabase>(server, "_gone");
    // The name is copied out because the object that owns the database is destroyed before the
    // last check uses it.
    const QString name = QString::fromStdString(db->name());
    connectTo(server, QString::fromStdString(server.password));
    const auto found = list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    clickLine(list()->row(found.front()));
    ASSERT_EQ(module.DatabaseName, db->name());
    action("A_Disconnect")->trigger();
    // Destroying the scratch object drops its database, and this has to wait until the click above
    // has stored the name in the module. A connect that still asked for that name as its default
    // database would now be refused.
    db.reset();

    action("A_Connect")->trigger();
    // The streamed text is evaluated only when the check fails, so front() is reached only if
    // there is a warning to show. The same pattern is used with the error lists below.
    EXPECT_TRUE(dialogs.warnings.empty()) << dialogs.warnings.front().toStdString();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(child<QWidget>("Panel1")->isEnabled());
    // "mysql" is the server's own system database, so it serves as a name the list must hold
    // whatever else is on the server.
    EXPECT_FALSE(list()->findItems("mysql", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(list()->findItems(name, Qt::MatchExactly).isEmpty());
}

TEST_F(FormMain, ConnectWithChangedFieldsConnectsAnewAndUnchangedKeepsTheConnection) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_TRUE(child<QWidget>("Panel1")->isEnabled());
    // The count is the yardstick for every later reconnect. It holds only while no other client
    // creates or drops databases on the server during the test.
    const int databases = list()->count();

    // The same fields again: the connection stays, the list is read again.
    action("A_Connect")->trigger();
    EXPECT_TRUE(dialogs.warnings.empty());
    EXPECT_EQ(list()->count(), databases);

    // Another port is another server: this one cannot be reached, so nothing of the old one is
    // left on show.
    child<QLineEdit>("HostEd")->setText("127.0.0.1");
    child<QLineEdit>("PortEd")->setText("1");
    action("A_Connect")->trigger();
    EXPECT_EQ(dialogs.warnings,
              std::vector<QString>{"Fail to connect. Please check settings and networks."});
    EXPECT_FALSE(module.TheSqlConnection.connected());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(child<QWidget>("Panel1")->isEnabled());

    // A changed password is another login, checked by the server.
    connectTo(server, QString::fromStdString(server.password));
    // A working connection is needed again first. Without it, the closed connection and empty list
    // checked below could be left over from the failed port rather than caused by the changed
    // password.
    ASSERT_EQ(list()->count(), databases);
    child<QLineEdit>("PwdEd")->setText(QString::fromStdString(server.password) + "x");
    action("A_Connect")->trigger();
    // One warning came from the unreachable port and one from the wrong password; the successful
    // connect between them added none.
    EXPECT_EQ(dialogs.warnings.size(), 2u);
    EXPECT_FALSE(module.TheSqlConnection.connected());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(dialogs.errors.empty());
}

// The port text is converted before anything is sent, so this needs no server. "33o6" holds a
// letter o: the conversion has to reject the whole text and not stop at the leading 33. The
// failure arrives as an error, whereas failed connects arrive as warnings.
TEST_F(FormMain, PortThatIsNoNumberStopsBeforeConnecting) {
    child<QLineEdit>("PortEd")->setText("33o6");
    action("A_Connect")->trigger();
    EXPECT_EQ(dialogs.errors, std::vector<QString>{"'33o6' is not a valid integer value"});
    EXPECT_TRUE(dialogs.warnings.empty());
    EXPECT_FALSE(module.TheSqlConnection.connected());
}

TEST_F(FormMain, ConnectListsDatabasesAndDisconnectEmptiesTheList) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_TRUE(dialogs.warnings.empty());
    EXPECT_TRUE(child<QWidget>("Panel1")->isEnabled());
    ASSERT_FALSE(list()->findItems("mysql", Qt::MatchExactly).isEmpty());
    for (int i = 0; i < list()->count(); ++i) {
        // With no box ticked the window stays in one-file mode, and with no line selected that
        // mode has no database to copy yet.
        EXPECT_EQ(list()->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_TRUE(list()->selectedItems().isEmpty());

    // Both edits are filled so that the checks after the disconnect can tell a kept path from one
    // that was never there: disconnecting empties the list but leaves the user's paths alone.
    child<QLineEdit>("Edit1")->setText("/tmp/a.mdb");
    child<QLineEdit>("Edit2")->setText("/tmp/b.mdb");
    action("A_Disconnect")->trigger();
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(child<QWidget>("Panel1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "/tmp/a.mdb");
    EXPECT_EQ(child<QLineEdit>("Edit2")->text(), "/tmp/b.mdb");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormMain, TickingABoxSelectsItsLineAndSwitchesToFolderModeAndBack) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_GE(list()->count(), 2);
    auto* edit1 = child<QLineEdit>("Edit1");
    auto* save = child<QPushButton>("BnSave");
    const std::string first = list()->item(0)->text().toStdString();

    // Another line is selected: ticking a box moves the selection to the box's own line before
    // the handler reads it.
    clickLine(1);
    // A path is put in first so that its removal can be seen. The path of a single file means
    // nothing as a folder, so the change of mode empties the edit, and that in turn disables the
    // copy action until a folder is given.
    edit1->setText("/tmp/x.mdb");
    clickCheckBox(0);
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list()->selectedItems(), QList<QListWidgetItem*>{list()->item(0)});
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(module.DatabaseName, first);
    EXPECT_FALSE(form.SingleFile);
    EXPECT_EQ(save->text(), "Save to folder ...");
    EXPECT_EQ(save->toolTip(), "Save checked databases to a folder");
    EXPECT_EQ(edit1->text(), "");
    EXPECT_FALSE(action("A_CopyTables")->isEnabled());

    edit1->setText("/tmp/out");
    // This unticks the only ticked box. With none left the window goes back to one-file mode, and
    // the folder typed above is dropped for the same reason as the file path before it.
    clickCheckBox(0);
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(form.SingleFile);
    EXPECT_EQ(save->text(), "Save to file ...");
    EXPECT_EQ(save->toolTip(), "Save selected database to a file");
    EXPECT_EQ(edit1->text(), "");

    // The save button asks for a file in one mode and for a folder in the other.
    dialogs.answers = {QString("/tmp/chosen.mdb")};
    // One answer is queued for two pickers. The first call uses it up, and the second finds
    // nothing, which counts as a cancel.
    action("A_SelectSave")->trigger();
    EXPECT_EQ(edit1->text(), "/tmp/chosen.mdb");
    action("A_SelectSave")->trigger();  // cancelled: the path stays
    EXPECT_EQ(edit1->text(), "/tmp/chosen.mdb");
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"save", "save"}));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormMain, KeysThatMoveTheSelectionOrTickABoxRunTheClickHandler) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_GE(list()->count(), 2);
    clickLine(0);
    list()->setFocus();

    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(module.DatabaseName, list()->item(1)->text().toStdString());
    EXPECT_TRUE(form.SingleFile);

    child<QLineEdit>("Edit1")->setText("/tmp/x.mdb");
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(list()->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(form.SingleFile);
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "");

    // A key that changes nothing runs nothing: the path typed since stays.
    child<QLineEdit>("Edit1")->setText("/tmp/out");
    QTest::keyClick(list(), Qt::Key_Shift);
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "/tmp/out");
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
}

// The path alone decides whether the actions are enabled; no connection and no selected database
// are needed. Both edits get the same text so that one loop can check the actions of both
// directions. Spaces, tabs and line ends count as blanks, but a blank before or after other
// characters does no harm.
TEST_F(FormMain, OnlyAPathWithMoreThanBlanksEnablesTheCopyActions) {
    struct Case {
        QString text;
        bool enabled;
    };
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{" \t\n\r ", false},
                          Case{" a", true}, Case{"/tmp/x.mdb ", true}}) {
        SCOPED_TRACE(c.text.toStdString());
        child<QLineEdit>("Edit1")->setText(c.text);
        child<QLineEdit>("Edit2")->setText(c.text);
        for (const char* a :
             {"A_CopyTables", "A_CopyStructures", "A_CopyTables2Sql", "A_CopyStructures2Sql"}) {
            EXPECT_EQ(action(a)->isEnabled(), c.enabled) << a;
        }
    }
}

TEST_F(FormMain, OneFileModePassesTheSelectedDatabaseAndThePathAsTyped) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    // An empty conversion stands in for the real work, so a copy action goes through the window's
    // whole path and leaves only its recorded call.
    module.conversion = [] {};
    clickLine(0);
    const std::string db = list()->item(0)->text().toStdString();
    // The name is relative, so no file of that name may lie in the working directory: an existing
    // file would bring up the question about replacing it, and the unanswered question would
    // cancel the copy.
    child<QLineEdit>("Edit1")->setText(" leading blank.mdb");
    action("A_CopyTables")->trigger();
    action("A_CopyStructures")->trigger();
    // The last field is false when the contents are copied too and true for structures only. The
    // leading blank has to arrive untouched: blanks matter for enabling the actions, but they are
    // not trimmed from the path.
    EXPECT_EQ(module.accessCalls, (std::vector<AccessCall>{{db, " leading blank.mdb", false},
                                                           {db, " leading blank.mdb", true}}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// A path is enough to enable the action, so the missing database is noticed only once the copy
// starts. It has to end there with a single error, leaving the action enabled for another try.
TEST_F(FormMain, OneFileModeWithoutASelectedDatabaseShowsOneErrorAndConvertsNothing) {
    child<QLineEdit>("Edit1")->setText("/tmp/x.mdb");
    action("A_CopyTables")->trigger();
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(module.accessCalls.empty());
    EXPECT_TRUE(action("A_CopyTables")->isEnabled());
}

TEST_F(FormMain, FolderModeConvertsEveryCheckedDatabaseIntoTheFolderInListOrder) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_GE(list()->count(), 3);
    module.conversion = [] {};
    list()->item(2)->setCheckState(Qt::Checked);
    list()->item(0)->setCheckState(Qt::Checked);
    // Setting a check state from code is not a click, so this click is what runs the handler and
    // brings the window into folder mode. It has to come before the picker, which otherwise would
    // ask for a file.
    clickLine(2);
    dialogs.answers = {QString("/tmp/out")};
    action("A_SelectSave")->trigger();
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"folder"});
    action("A_CopyTables")->trigger();

    const std::string first = list()->item(0)->text().toStdString();
    const std::string third = list()->item(2)->text().toStdString();
    EXPECT_EQ(module.accessCalls,
              (std::vector<AccessCall>{{first, "/tmp/out/" + first + ".mdb", false},
                                       {third, "/tmp/out/" + third + ".mdb", false}}));

    // Nothing checked (the list was not reloaded by a real conversion here, so uncheck by hand):
    // nothing is converted and nothing is shown.
    module.accessCalls.clear();
    // No click follows these two lines, so the window is still in folder mode. In one-file mode
    // the copy below would convert the selected database instead of finding nothing to do.
    list()->item(0)->setCheckState(Qt::Unchecked);
    list()->item(2)->setCheckState(Qt::Unchecked);
    action("A_CopyStructures")->trigger();
    EXPECT_TRUE(module.accessCalls.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormMain, FolderModeRefusesADatabaseWhoseFileWouldLeaveTheFolder) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // A server may hold a database of such a name; its file must not land beside the folder.
    const std::string escaping = "../vt_window_" + std::to_string(::getpid());
    // The scratch database has two uses: its connection creates and drops the oddly named
    // database, and it is itself the harmless one that must still be converted. For process 123
    // the odd name would give "/tmp/out/../vt_window_123.mdb", which is /tmp/vt_window_123.mdb,
    // outside the chosen folder.
    ScratchDatabase other(server);
    other.admin().execute("CREATE DATABASE " + mysql::quoteIdentifier(escaping));
    // The destructor removes the database even when a failed ASSERT leaves the test early. The
    // guard is declared after `other` and therefore destroyed before it, while the connection it
    // uses still exists.
    struct Drop {
        ScratchDatabase& db;
        std::string name;
        ~Drop() { db.admin().execute("DROP DATABASE IF EXISTS " + mysql::quoteIdentifier(name)); }
    } drop{other, escaping};
    connectTo(server, QString::fromStdString(server.password));
    module.conversion = [] {};
    for (int i = 0; i < list()->count(); ++i) {
        const std::string name = list()->item(i)->text().toStdString();
        // Both databases are ticked in one run, which shows that refusing one does not stop the
        // other. Other databases on the server stay unticked and so stay out of the expected
        // calls.
        if (name == escaping || name == other.name()) {
            list()->item(i)->setCheckState(Qt::Checked);
            clickLine(i);
        }
    }
    dialogs.answers = {QString("/tmp/out")};
    action("A_SelectSave")->trigger();
    action("A_CopyTables")->trigger();

    EXPECT_EQ(
        module.accessCalls,
        (std::vector<AccessCall>{{other.name(), "/tmp/out/" + other.name() + ".mdb", false}}));
    // The refusal is reported once, as a message and not as an error, and quotes the database name
    // so that the user knows which one was left out.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QString::fromStdString("\"" + escaping + "\"")))
        << dialogs.messages[0].toStdString();
}

TEST_F(FormMain, AccessVersionChoiceSetsTheEngineType) {
    auto* combo = child<QComboBox>("ComboAccessType");
    // There is no connection in this test, so the panel that holds the tabs is enabled by hand.
    child<QWidget>("Panel1")->setEnabled(true);
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "Access 2007-2016 (.accdb)");
    // The save dialog offers the suffix of the chosen version.
    for (auto [index, engine] : {std::pair{1, 4}, {2, 6}, {0, 5}}) {
        combo->setCurrentIndex(index);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand to run the handler. Indexes 1, 2 and 0 give the engine
        // types 4, 6 and 5. Index 0 comes last because it is the starting value and would
        // otherwise be no change.
        emit combo->activated(index);
        EXPECT_EQ(module.EngineType, engine);
        action("A_SelectSave")->trigger();
    }
    // Only index 2 makes the save dialog offer .accdb. No answers are queued, so each dialog is
    // cancelled after its suffix has been recorded.
    EXPECT_EQ(dialogs.saveAsAccdb, (std::vector<bool>{false, true, false}));
}

TEST_F(FormMain, TheChosenFileNameFollowsTheAccessVersion) {
    auto* combo = child<QComboBox>("ComboAccessType");
    auto* edit1 = child<QLineEdit>("Edit1");
    auto choose = [&](int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    struct Case {
        QString path;
        int version;  // 0 Access 2000, 1 Access 97, 2 Access 2007-2016
        QString shown;
    };
    for (const Case& c :
         {Case{"/tmp/x.mdb", 2, "/tmp/x.accdb"}, Case{"/tmp/x.accdb", 0, "/tmp/x.mdb"},
          Case{"/tmp/x.ACCDB", 1, "/tmp/x.mdb"}, Case{"/tmp/x.MDB", 1, "/tmp/x.MDB"},
          Case{"/tmp/x.mdb", 0, "/tmp/x.mdb"}, Case{"/tmp/x.accdb", 2, "/tmp/x.accdb"},
          // Not a name of either kind: the user's own choice.
          Case{"/tmp/notes", 2, "/tmp/notes"}}) {
        SCOPED_TRACE(c.path.toStdString());
        // The combo is first set to a version with the other suffix, so that the second choice is
        // a real change. The path goes in between the two, or the first choice could already
        // rename it. For version 2 the order is: choose 0, type /tmp/x.mdb, choose 2, read
        // /tmp/x.accdb.
        choose(c.version == 2 ? 0 : 2);
        edit1->setText(c.path);
        choose(c.version);
        // Suffixes are recognised in any case, but only a wrong one is rewritten: x.ACCDB becomes
        // x.mdb for version 1, while x.MDB already fits and keeps its capitals.
        EXPECT_EQ(edit1->text(), c.shown);
    }
    // In folder mode the edit holds a folder, whose name stays as it is.
    form.SetSingleFileMode(false);
    // Starting from version 0 makes the later choice of 2 a change that would turn .mdb into
    // .accdb in one-file mode.
    choose(0);
    edit1->setText("/tmp/out.mdb");
    choose(2);
    EXPECT_EQ(edit1->text(), "/tmp/out.mdb");
}

TEST_F(FormMain, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    ASSERT_GE(list()->count(), 2);
    module.conversion = [] {};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = list()->item(0)->text().toStdString();
    const std::string second = list()->item(1)->text().toStdString();
    const QString file = dir.filePath("old.mdb");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the copy looks for it.
    std::ofstream(file.toStdString()) << "kept";

    clickLine(0);
    child<QLineEdit>("Edit1")->setText(file);
    action("A_CopyTables")->trigger();  // the question is answered "Cancel"
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], file +
                                        " already exists.\nReplace it? Everything it holds is "
                                        "lost.\nOr add the tables to it, keeping everything else "
                                        "it holds?");
    EXPECT_EQ(dialogs.asked,
              std::vector<std::string>{"choose:Replace|Add the tables to it|Cancel"});
    EXPECT_TRUE(module.accessCalls.empty());

    // "Replace" makes a new file, as a copy into a new name does.
    dialogs.choices = {0};
    // The flag starts as true, so reading false afterwards proves both that the conversion ran and
    // that it saw the setting for a new file. Choice 0 is the first of the three buttons,
    // "Replace".
    bool intoExisting = true;
    module.conversion = [&] { intoExisting = module.IntoExisting.enabled; };
    action("A_CopyStructures")->trigger();
    EXPECT_EQ(module.accessCalls, (std::vector<AccessCall>{{first, file.toStdString(), true}}));
    EXPECT_FALSE(intoExisting);

    // A file that is not there yet asks nothing; in folder mode each existing file is asked
    // about, and a "Cancel" skips only its own database.
    module.accessCalls.clear();
    dialogs.questions.clear();
    list()->item(0)->setCheckState(Qt::Checked);
    list()->item(1)->setCheckState(Qt::Checked);
    clickLine(1);
    // Only the first database gets an existing file, so one question is expected for two
    // databases. The queued choice was used up above, so that question is cancelled and only the
    // second database is converted.
    std::ofstream(dir.filePath(QString::fromStdString(first) + ".mdb").toStdString()) << "kept";
    // The folder goes in after the click, because the click switches to folder mode and empties
    // the edit.
    child<QLineEdit>("Edit1")->setText(dir.path());
    action("A_CopyTables")->trigger();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(
        module.accessCalls,
        (std::vector<AccessCall>{
            {second, dir.filePath(QString::fromStdString(second) + ".mdb").toStdString(), false}}));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormMain, FilePickersOpenWhereTheLastChoiceWasMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("in"));
    const QString in = dir.filePath("in");
    dialogs.answers = {dir.filePath("a.mdb"), std::nullopt, in + "/b.mdb"};
    action("A_SelectSave")->trigger();  // nothing chosen before: the home folder
    // A path in the edit decides where the picker opens, so it is removed to let the remembered
    // folder show.
    child<QLineEdit>("Edit1")->clear();
    action("A_SelectSave")->trigger();  // the folder of the last choice
    action("A_SelectOpen")->trigger();
    child<QLineEdit>("Edit1")->setText(in + "/typed.mdb");
    action("A_SelectSave")->trigger();  // beside the path in the edit
    // The first picker has nothing to go by and opens in the home folder; its answer a.mdb makes
    // the temporary folder the remembered one. The second is cancelled, which changes nothing, so
    // the third, for opening, starts there too. The save and open pickers thus share one memory.
    EXPECT_EQ(dialogs.pickerFolders,
              (std::vector<QString>{QDir::homePath(), dir.path(), dir.path(), in}));
}

TEST_F(FormMain, TheNewDatabaseNameStartsAsTheFilesNameAndMustBeNewAndNotBlank) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // The database has to exist before the connect, so that its name is among those the server is
    // known to hold when the new name is checked.
    ScratchDatabase held(server, "_held");
    connectTo(server, QString::fromStdString(server.password));
    child<QLineEdit>("Edit2")->setText("/nonexistent/Northwind 2.mdb");
    const QString taken = QString::fromStdString(held.name());
    // Blank, then a name the server holds, then cancel.
    dialogs.answers = {QString("  "), taken, std::nullopt};
    // One action asks three times. The blank answer is refused and the box starts again with
    // "Northwind 2", the file's name without folder and suffix. The taken name brings the warning,
    // and the box then starts with that name so the user can edit it. The third answer cancels.
    action("A_CopyTables2Sql")->trigger();
    EXPECT_EQ(dialogs.inputStarts, (std::vector<QString>{"Northwind 2", "Northwind 2", taken}));
    EXPECT_EQ(dialogs.inputPrompts.front(), "Name of the new MySQL database:");
    EXPECT_EQ(dialogs.warnings,
              std::vector<QString>{"The MySQL server already holds a database named \"" + taken +
                                   "\". Please choose a new name."});
    // Nothing ran: the missing file would have been the module's message.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormMain, TheDocumentationLinkOffersThePathWhenNoViewerOpensIt) {
    const QString doc = app::DocumentationFile(QCoreApplication::applicationDirPath());
    ASSERT_FALSE(doc.isEmpty());
    QLabel* link = child<QLabel>("LbWeb");
    dialogs.documentShown = false;
    // The clipboard is emptied so that the path found in it at the end can only come from this
    // test.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(link, Qt::LeftButton);  // "Close"
    // The first click had no reply queued and so counted as "Close". This reply makes the second
    // click accept the offer to copy the path.
    dialogs.replies = {true};
    QTest::mouseClick(link, Qt::LeftButton);  // "Copy path"
    EXPECT_EQ(dialogs.shownDocuments, (std::vector<QString>{doc, doc}));
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[0], "Could not open the documentation " + doc +
                                        ": no program to view it is installed.\nCopy its path "
                                        "to the clipboard?");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), doc);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST_F(FormMain, AnUncaughtConversionErrorShowsOneMessageAndTheWindowStaysUsable) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    clickLine(0);
    child<QLineEdit>("Edit1")->setText("/tmp/x.mdb");
    module.conversion = [this] {
        // The begin event comes first so that the window is already locked when the exception
        // arrives. The window then has to unlock itself, since the end event that normally does
        // this is never sent.
        Fire(module.OnConvertBegin, &module, "db", 2);
        throw Exception("lost connection while reading rows");  // no OnConvertEnd follows
    };
    action("A_CopyTables")->trigger();
    EXPECT_EQ(dialogs.errors, std::vector<QString>{"lost connection while reading rows"});
    EXPECT_FALSE(form.Converting());
    for (const char* a : {"A_Connect", "A_Disconnect", "A_SelectSave", "A_CopyTables"}) {
        EXPECT_TRUE(action(a)->isEnabled()) << a;
    }
    EXPECT_TRUE(child<QWidget>("HostEd")->isEnabled());
    EXPECT_TRUE(child<QWidget>("DBListBox")->isEnabled());
    // The interrupted conversion keeps its hourglass until one ends normally.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // This second run sends both events, which shows that the window can convert again after the
    // failure and that a normal end takes the hourglass away.
    module.conversion = [this] {
        Fire(module.OnConvertBegin, &module, "db", 0);
        Fire(module.OnConvertEnd, &module);
    };
    clickLine(0);
    child<QLineEdit>("Edit1")->setText("/tmp/x.mdb");
    action("A_CopyStructures")->trigger();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The count is still one, the error of the first run: the second run added none.
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

TEST_F(FormMain, AccessToMySqlAsksForTheNewNameAndCancelStartsNothing) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    // The name is checked against the server's databases.
    connectTo(server, QString::fromStdString(server.password));
    child<QLineEdit>("Edit2")->setText("/tmp/in.mdb");
    action("A_CopyTables2Sql")->trigger();  // cancelled
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"input:new database name"});
    EXPECT_TRUE(dialogs.errors.empty());

    // Confirmed, the export starts; a missing file is the module's own message, shown through
    // the window's message sink.
    child<QLineEdit>("Edit2")->setText("/nonexistent/in.mdb");
    // The name must not be one the server already holds, or the box would ask again instead of
    // starting the export.
    dialogs.answers = {QString("newdb")};
    action("A_CopyStructures2Sql")->trigger();
    EXPECT_EQ(dialogs.asked.size(), 2u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains("in.mdb")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(action("A_CopyTables2Sql")->isEnabled());
}

TEST_F(FormMain, InputIsBlockedWhileAConversionRuns) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    connectTo(server, QString::fromStdString(server.password));
    clickLine(0);
    child<QLineEdit>("Edit1")->setText("/tmp/x.mdb");

    // The conversion runs inside trigger() and is over when that call returns, so it can use these
    // locals by reference. Names are collected rather than counted so that a failure tells which
    // control was left enabled.
    std::vector<std::string> enabledInside;
    bool closed = true;
    module.conversion = [&] {
        Fire(module.OnConvertBegin, &module, "db", 1);
        Fire(module.OnTableBegin, &module, "t", 1, 1);
        for (QAction* a : form.findChildren<QAction*>()) {
            if (a->isEnabled()) {
                enabledInside.push_back(a->objectName().toStdString());
            }
        }
        for (const char* f : {"HostEd", "UserEd", "PwdEd", "PortEd", "DBListBox"}) {
            if (child<QWidget>(f)->isEnabled()) {
                enabledInside.push_back(f);
            }
        }
        // Neither a second conversion nor a disconnect can start from inside this one.
        action("A_CopyTables")->trigger();
        // Triggering a disabled action does nothing, so the line above tests only the disabled
        // state. Calling the handler directly goes past that and tests that the handler itself
        // refuses to start a second conversion.
        form.A_CopyTablesExecute();
        action("A_Disconnect")->trigger();
        // close() returns whether the window closed. `closed` starts as true, so false afterwards
        // means that the request was made and refused, and the events that follow still reach an
        // open window.
        closed = form.close();
        Fire(module.OnRowCopied, &module, 1);
        Fire(module.OnConvertEnd, &module);
    };
    action("A_CopyTables")->trigger();

    EXPECT_TRUE(enabledInside.empty()) << enabledInside.front();
    EXPECT_FALSE(closed);
    // The one call is the outer conversion; both attempts from inside it left no trace.
    EXPECT_EQ(module.accessCalls.size(), 1u);
    EXPECT_TRUE(module.TheSqlConnection.connected());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(action("A_Disconnect")->isEnabled());
    // The end of the conversion reloaded the list: no selection, so the copy actions stay
    // enabled only by the path, which is still there.
    EXPECT_TRUE(action("A_CopyTables")->isEnabled());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
}

}  // namespace
}  // namespace velunder::test

namespace velunder::test {
namespace {

TEST(Documentation, TheBuiltAndTheInstalledProgramFindTheReadme) {
    // A file that cannot be opened, or an empty path, gives an empty line, so a failed lookup
    // shows up as a plain mismatch with the heading.
    auto firstLine = [](const QString& file) {
        std::ifstream in(file.toStdString());
        std::string line;
        std::getline(in, line);
        return line;
    };
    EXPECT_EQ(firstLine(app::DocumentationFile(VELUNDER_PROGRAM_DIR)), "# Velunder");
    // A program folder with no documentation near it gives an empty path and no error.
    EXPECT_EQ(app::DocumentationFile("/nonexistent/bin"), "");

    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // The real install step runs into a temporary prefix, so the layout is checked as a user would
    // get it. The paths are quoted because they may hold blanks, and the error output is merged in
    // so that a failed install explains itself.
    const CommandResult install = runCommand(shellQuote(VELUNDER_CMAKE_COMMAND) + " --install " +
                                             shellQuote(VELUNDER_BINARY_DIR) + " --prefix " +
                                             shellQuote(prefix.path().toStdString()) + " 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;
    EXPECT_TRUE(QFileInfo(prefix.filePath("bin/velunder")).isExecutable());
    EXPECT_TRUE(QFileInfo(prefix.filePath("bin/velunder-cli")).isExecutable());
    // Only the bin folder is passed in, so the lookup has to find its way from there to
    // share/doc/velunder under the same prefix.
    const QString installed = app::DocumentationFile(prefix.filePath("bin"));
    EXPECT_EQ(installed, prefix.filePath("share/doc/velunder/README.md"));
    EXPECT_EQ(firstLine(installed), "# Velunder");
    // The picture the README shows, where its link points.
    EXPECT_TRUE(QFileInfo(prefix.filePath("share/doc/velunder/docs/velunder-window.png")).isFile());
}

}  // namespace
}  // namespace velunder::test

namespace velunder::test {
namespace {

// The real name box: runs `user` on it once it is open, as the user would work it.
void whenBoxOpens(const std::function<void(QInputDialog&, QLineEdit&, QPushButton&)>& user) {
    // inputText blocks until the box closes, so the user's part has to be queued before that call.
    // The timer fires inside the box's own event loop, when the box is the active modal window.
    // `user` is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [user] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* edit = box->findChild<QLineEdit*>();
        auto* buttons = box->findChild<QDialogButtonBox*>();
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(buttons, nullptr);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        user(*box, *edit, *ok);
    });
}

TEST(QtUserDialogs, TheNameBoxTakesNoBlankName) {
    app::QtUserDialogs dialogs;
    std::vector<bool> okEnabled;
    bool openAfterEnter = false;
    whenBoxOpens([&](QInputDialog& box, QLineEdit& edit, QPushButton& ok) {
        okEnabled.push_back(ok.isEnabled());  // the suggestion
        edit.clear();
        // Real key presses are sent, so the button has to react to typing. Two blanks are text but
        // not a name.
        QTest::keyClicks(&edit, "  ");
        okEnabled.push_back(ok.isEnabled());
        // Return normally accepts a dialog through its default button. With a blank name it has to
        // leave the box open, which the next line records before the box is finally closed.
        QTest::keyClick(&edit, Qt::Key_Return);
        openAfterEnter = box.isVisible();
        edit.clear();
        QTest::keyClicks(&edit, "new");
        okEnabled.push_back(ok.isEnabled());
        ok.click();
    });
    EXPECT_EQ(dialogs.inputText(nullptr, "new database name", "Name:", "shop"), QString("new"));
    // The three states are those for the suggestion "shop", for two blanks and for "new": OK
    // follows the text in both directions.
    EXPECT_EQ(okEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(openAfterEnter);

    // Starting blank, OK is disabled from the first moment the box can be used.
    bool disabled = false;
    whenBoxOpens([&](QInputDialog& box, QLineEdit&, QPushButton& ok) {
        // The button may be disabled a moment after the box has opened, so the check waits up to
        // 2000 ms for it instead of looking once.
        disabled = QTest::qWaitFor([&] { return !ok.isEnabled(); }, 2000);
        box.reject();
    });
    // Cancelling gives no value at all, which the caller can tell apart from an empty text.
    EXPECT_EQ(dialogs.inputText(nullptr, "new database name", "Name:", ""), std::nullopt);
    EXPECT_TRUE(disabled);
}

}  // namespace
}  // namespace velunder::test
