// Whole conversions started from the window's actions, with the dialogs answered by the test and
// the results read back by an independent reader (mdbtools).

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include "AppFixture.h"
#include "DatabasePassword.h"
#include "SakilaShape.h"
#include "ScratchDatabase.h"
#include "ShellCommand.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::test {
namespace {

// The message boxes other than the receipt every copy of tables ends with (lines "ok ..." or
// "DIFF ...").
std::vector<QString> remarks(const std::vector<QString>& messages) {
    // A message counts as a receipt only if each of its lines starts with "ok " or "DIFF ": "ok
    // items 3" is dropped, while a heading line followed by "ok items 2" is kept because of the
    // heading. An empty message has one empty line and is kept too.
    std::vector<QString> out;
    for (const QString& m : messages) {
        bool receipt = true;
        for (const QString& line : m.split('\n')) {
            receipt = receipt && (line.startsWith("ok ") || line.startsWith("DIFF "));
        }
        if (!receipt) {
            out.push_back(m);
        }
    }
    return out;
}

// What the command printed, stderr included.
std::string run(const std::string& command) {
    // Taking stderr in makes a tool's complaint break the exact comparisons. In a pipeline the
    // redirection belongs to the last command alone.
    return runCommand(command + " 2>&1").out;
}

// The rows of a query as "a,b" lines, NULL as "-".
std::string rows(mysql::Connection& c, const std::string& sql) {
    mysql::ReadOnlyQuery q(c);
    q.setSql(sql);
    q.open();
    std::string out;
    for (; !q.eof(); q.next()) {
        for (std::size_t i = 0; i < q.fieldCount(); ++i) {
            // The comma goes before each field but the first, so (2, NULL) becomes "2,-". A result
            // without rows gives an empty string, which the tests use to show that a database does
            // not exist.
            out += (i ? "," : "") + (q.field(i).isNull() ? std::string("-") : q.field(i).asText());
        }
        out += "\n";
    }
    return out;
}

// A typical test makes a scratch database, connects, queues the dialogs' answers, triggers an
// action, then reads the result back with mdbtools or SQL. The database to be copied is made
// before connecting so that the window's list has it. Messages accumulate from copy to copy unless
// a test clears them.
class CopyThroughWindow : public AppFixture {
  protected:
    // The scratch database copied into an Access file through the "MySql to Access" tab.
    void copyToAccess(const ScratchDatabase& db, const QString& file) {
        // The list is reloaded without a selection after a copy, so the line is looked up and
        // clicked afresh on each call.
        const auto found = list()->findItems(QString::fromStdString(db.name()), Qt::MatchExactly);
        // An ASSERT leaves only this helper, before front() would be called on an empty list; the
        // test that called it goes on.
        ASSERT_EQ(found.size(), 1);
        clickLine(list()->row(found.front()));
        // Consumed by the save dialog that A_SelectSave opens. Assigning drops answers left over
        // from before.
        dialogs.answers = {file};
        action("A_SelectSave")->trigger();
        ASSERT_EQ(child<QLineEdit>("Edit1")->text(), file);
        action("A_CopyTables")->trigger();
    }
};

TEST_F(CopyThroughWindow, CopyTablesWritesTheSelectedDatabaseIntoAnAccessFile) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "_window");
    db.admin().execute("CREATE TABLE " + db.quoted() +
                       ".items (id INT PRIMARY KEY, name VARCHAR(20))");
    // The NULL in row 3 shows up later as an empty field, "3,", in the export.
    db.admin().execute("INSERT INTO " + db.quoted() +
                       ".items VALUES (1, 'pen'), (2, 'ink'), (3, NULL)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("shop.mdb");

    connectTo(server, QString::fromStdString(server.password));
    // What the progress area says once the copy has ended, while the receipt is worked out.
    QString checking;
    const TConvertEndEvent showEnd = module.OnConvertEnd;
    // The window's own handler runs first and a zero timer is queued after it. The timer fires as
    // soon as events are processed again, which is while the receipt is being worked out, so it
    // catches a text that is gone when the action returns.
    module.OnConvertEnd = [&](TDataModAbstract* m) {
        showEnd(m);
        QTimer::singleShot(0, &form, [&] { checking = text("LbTable"); });
    };
    copyToAccess(db, file);
    // The lambda refers to locals of this test, so the window's handler is put back once the text
    // has been caught.
    module.OnConvertEnd = showEnd;

    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    // The one message is the receipt: the file and the database agree.
    EXPECT_EQ(dialogs.messages, std::vector<QString>{"ok items 3"});
    EXPECT_EQ(checking, "Checking the copy ...");
    EXPECT_EQ(text("LbTable"), "items");
    ASSERT_TRUE(std::filesystem::exists(file.toStdString()));
    EXPECT_EQ(text("LbDb").toStdString(), db.name());
    EXPECT_EQ(text("LbTableTotal"), "1");
    EXPECT_EQ(text("LbTableCurrent"), "1");
    EXPECT_EQ(text("LbRowTotal"), "3");
    EXPECT_EQ(text("LbRowCurrent"), "3");
    // An override cursor stays on the application until it is restored, so none may be left after
    // the copy.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(list()->selectedItems().isEmpty());  // reloaded at the end

    // Single quotes carry the path through the shell as it is, as long as the path has no single
    // quote of its own.
    const std::string path = "'" + file.toStdString() + "'";
    EXPECT_EQ(run("mdb-tables -1 " + path), "items\n");
    EXPECT_EQ(run("mdb-export " + path + " items"), "id,name\n1,\"pen\"\n2,\"ink\"\n3,\n");

    // The third choice of version makes an Access 2007 file (.accdb) of the same rows.
    auto* version = child<QComboBox>("ComboAccessType");
    version->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test sends it itself to let the window react.
    emit version->activated(2);
    const QString accdb = dir.filePath("shop.accdb");
    copyToAccess(db, accdb);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{"ok items 3", "ok items 3"}));
    const std::string accdbPath = "'" + accdb.toStdString() + "'";
    EXPECT_EQ(run("mdb-ver " + accdbPath), "ACE12\n");
    EXPECT_EQ(run("mdb-export " + accdbPath + " items"), "id,name\n1,\"pen\"\n2,\"ink\"\n3,\n");
}

// A copy that stops at a value the file refuses leaves yesterday's file under the target name as
// it was: the window says what failed and that nothing was replaced, and shows no receipt of a
// copy it did not make.
TEST_F(CopyThroughWindow, AFailedCopyKeepsTheFileItWouldHaveReplaced) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "_window");
    db.admin().execute("CREATE TABLE " + db.quoted() + ".u (u int unsigned)");
    // 5 fits a 32-bit signed integer, whose largest value is 2147483647; 4294967295 does not, and
    // it is the value the message has to name.
    db.admin().execute("INSERT INTO " + db.quoted() + ".u VALUES (5), (4294967295)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("shop.mdb");
    const std::string yesterday = "yesterday's good copy";
    std::ofstream(file.toStdString(), std::ios::binary) << yesterday;

    connectTo(server, QString::fromStdString(server.password));
    dialogs.choices = {0};  // replace it
    copyToAccess(db, file);

    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[0].contains("4294967295")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(dialogs.messages[1].toStdString(),
              "The copy into \"" + file.toStdString() +
                  "\" did not finish, so nothing was replaced: the file of that name is left as "
                  "it was.");
    std::ifstream in(file.toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), yesterday);
    // Hidden files are listed as well, so a leftover working file of the failed copy would appear
    // beside shop.mdb and break the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shop.mdb"});
}

// Makes its own input: a first copy writes the Access file, and the second direction reads that
// file back into a new database.
TEST_F(CopyThroughWindow, CopyTablesExportsAnAccessFileIntoANewDatabaseAfterReview) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    source.admin().execute("CREATE TABLE " + source.quoted() +
                           ".items (id INT PRIMARY KEY, name VARCHAR(20))");
    source.admin().execute("INSERT INTO " + source.quoted() +
                           ".items VALUES (1, 'pen'), (2, NULL)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("items.mdb");
    connectTo(server, QString::fromStdString(server.password));
    copyToAccess(source, file);
    ASSERT_TRUE(dialogs.errors.empty());

    // The target is a fresh scratch name, dropped again by the scratch database's destructor.
    ScratchDatabase target(server, "_dst");
    // The conversion has to create this database itself, so it is dropped now, while the object
    // keeps the name and its connection for the queries below.
    target.admin().execute("DROP DATABASE " + target.quoted());
    child<QLineEdit>("Edit2")->setText(file);
    child<QCheckBox>("ChkEditSql")->click();
    QString reviewed;
    // The review dialog blocks trigger() until it is closed, so the click is queued beforehand.
    // The timer fires in the dialog's event loop, and the text is read before BnRun is pressed.
    QTimer::singleShot(0, &logFm, [&] {
        reviewed = logFm.Memo1()->toPlainText();
        QTest::mouseClick(logFm.findChild<QPushButton*>("BnRun"), Qt::LeftButton);
    });
    dialogs.answers = {QString::fromStdString(target.name())};
    action("A_CopyTables2Sql")->trigger();

    EXPECT_EQ(dialogs.asked.back(), "input:new database name");
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_TRUE(reviewed.contains("CREATE TABLE")) << reviewed.toStdString();
    // The NULL name of id 2 has survived both directions and is printed as "-".
    EXPECT_EQ(
        rows(target.admin(), "SELECT id, name FROM " + target.quoted() + ".items ORDER BY id"),
        "1,pen\n2,-\n");
    EXPECT_EQ(text("LbRowTotal"), "2");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A receipt after each copy, the file's and the new database's.
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{"ok items 2", "ok items 2"}));
}

// The window carries foreign keys both ways unasked: into the Access file as a relationship,
// and back into an InnoDB database as the same foreign key.
TEST_F(CopyThroughWindow, RelationshipsGoBothWaysByDefault) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    // The parent table and its rows come first, because InnoDB checks a foreign key against the
    // table and rows it refers to.
    source.admin().execute("CREATE TABLE " + source.quoted() +
                           ".parent (id INT PRIMARY KEY) ENGINE=InnoDB");
    source.admin().execute("CREATE TABLE " + source.quoted() +
                           ".child (id INT PRIMARY KEY, parent_id INT, CONSTRAINT fk_parent "
                           "FOREIGN KEY (parent_id) REFERENCES parent (id) ON DELETE CASCADE) "
                           "ENGINE=InnoDB");
    source.admin().execute("INSERT INTO " + source.quoted() + ".parent VALUES (1), (2)");
    // The second child has no parent, which a nullable key column permits; it must arrive all the
    // same, as the count of 2 at the end shows.
    source.admin().execute("INSERT INTO " + source.quoted() + ".child VALUES (1, 2), (2, NULL)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("related.mdb");
    connectTo(server, QString::fromStdString(server.password));
    copyToAccess(source, file);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(remarks(dialogs.messages), std::vector<QString>{});
    // The constraint name printed here is the one mdb-schema gives, built from table and column;
    // the name fk_parent is in the file nonetheless, as the query on the new database shows below.
    EXPECT_NE(run("mdb-schema '" + file.toStdString() + "' mysql")
                  .find("ALTER TABLE `child` ADD CONSTRAINT `child_parent_id_fk` FOREIGN KEY "
                        "(`parent_id`) REFERENCES `parent`(`id`) ON DELETE CASCADE;"),
              std::string::npos);

    ScratchDatabase target(server, "_dst");
    target.admin().execute("DROP DATABASE " + target.quoted());
    child<QLineEdit>("Edit2")->setText(file);
    // MyISAM keeps no foreign keys, so the engine is chosen before the export.
    child<QComboBox>("ComboTableType")->setCurrentText("InnoDB");
    dialogs.answers = {QString::fromStdString(target.name())};
    action("A_CopyTables2Sql")->trigger();
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(rows(target.admin(),
                   "SELECT CONSTRAINT_NAME, TABLE_NAME, REFERENCED_TABLE_NAME, DELETE_RULE FROM "
                   "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = " +
                       mysql::quoteString(target.name())),
              "fk_parent,child,parent,CASCADE\n");
    EXPECT_EQ(rows(target.admin(), "SELECT COUNT(*) FROM " + target.quoted() + ".child"), "2\n");
}

TEST_F(CopyThroughWindow, ClosingTheReviewCreatesNoDatabaseAndShowsNoReceipt) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    source.admin().execute("CREATE TABLE " + source.quoted() + ".t (id INT PRIMARY KEY)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("t.mdb");
    connectTo(server, QString::fromStdString(server.password));
    copyToAccess(source, file);
    child<QLineEdit>("Edit2")->setText(file);
    // The box is clicked once, outside the loop, as a second click would uncheck it and the second
    // pass would run without a review.
    child<QCheckBox>("ChkEditSql")->click();

    for (const char* copy : {"A_CopyStructures2Sql", "A_CopyTables2Sql"}) {
        SCOPED_TRACE(copy);
        // Clears the receipt of the copy that made the file, and later whatever the first pass
        // showed, so that an empty list speaks for this pass alone.
        dialogs.messages.clear();
        ScratchDatabase target(server, "_dst");
        target.admin().execute("DROP DATABASE " + target.quoted());
        // Button2 closes the review instead of running the script; as with BnRun, the click has to
        // be queued before trigger() blocks.
        QTimer::singleShot(0, &logFm, [&] {
            QTest::mouseClick(logFm.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        });
        dialogs.answers = {QString::fromStdString(target.name())};
        action(copy)->trigger();
        EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
        EXPECT_EQ(rows(target.admin(), "SHOW DATABASES LIKE " + mysql::quoteString(target.name())),
                  "");
    }
}

TEST_F(CopyThroughWindow, EachReceiptOfAFolderCopyNamesItsDatabase) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase one(server, "_one");
    ScratchDatabase two(server, "_two");
    for (ScratchDatabase* db : {&one, &two}) {
        db->admin().execute("CREATE TABLE " + db->quoted() + ".items (id INT PRIMARY KEY)");
        db->admin().execute("INSERT INTO " + db->quoted() + ".items VALUES (1), (2)");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    connectTo(server, QString::fromStdString(server.password));
    for (ScratchDatabase* db : {&one, &two}) {
        const auto found = list()->findItems(QString::fromStdString(db->name()), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setCheckState(Qt::Checked);
        clickLine(list()->row(found.front()));
    }
    // With two lines checked the window leaves single-file mode, and Edit1 then takes a folder
    // instead of a file name.
    ASSERT_FALSE(form.SingleFile);
    child<QLineEdit>("Edit1")->setText(dir.path());
    action("A_CopyTables")->trigger();

    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    std::vector<QString> expected;
    // One receipt per database in this order, with the file named after its database: for a
    // database "x" in folder "/d" the heading reads "Database x into /d/x.mdb:". In the
    // single-file copies above that heading is absent.
    for (ScratchDatabase* db : {&one, &two}) {
        const QString name = QString::fromStdString(db->name());
        expected.push_back("Database " + name + " into " + dir.path() + "/" + name +
                           ".mdb:\nok items 2");
    }
    EXPECT_EQ(dialogs.messages, expected);
}

TEST_F(CopyThroughWindow, ADamagedAccessFileIsAnErrorNotASmallerDatabase) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("damaged.mdb");
    std::filesystem::copy_file(corpus / "jet4/compIndexTestV2000.mdb", file.toStdString());
    {
        // One of Table1's data pages zeroed.
        std::fstream f(file.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        // Jet 4 pages are 4096 bytes long, so page 18 starts at byte 18 * 4096 = 73728, and the
        // error expected below names this page. Opening for both reading and writing keeps the
        // rest of the file.
        f.seekp(18 * 4096);
        // The stream is closed at the end of this block, so the zeros are on disk before the
        // export reads the file.
        f.write(std::string(4096, '\0').data(), 4096);
    }
    connectTo(server, QString::fromStdString(server.password));

    ScratchDatabase target(server, "_dst");
    target.admin().execute("DROP DATABASE " + target.quoted());
    child<QLineEdit>("Edit2")->setText(file);
    dialogs.answers = {QString::fromStdString(target.name())};
    action("A_CopyTables2Sql")->trigger();
    // The module's caught error is a message box, as every caught error of the copy is.
    const std::vector<QString> shown = remarks(dialogs.messages);
    ASSERT_EQ(shown.size(), 2u);
    const std::string error = shown.front().toStdString();
    EXPECT_NE(error.find(file.toStdString() + ": table 'Table1', page 18"), std::string::npos)
        << error;
    EXPECT_NE(error.find("while exporting contents."), std::string::npos) << error;
    // The last word is what the new database holds.
    const std::string held = shown.back().toStdString();
    EXPECT_EQ(held.rfind("The database `" + target.name() + "` holds ", 0), 0u) << held;
    EXPECT_NE(held.find("; table `Table1` stopped after "), std::string::npos) << held;
}

TEST_F(CopyThroughWindow, AProtectedFileAsksForItsPasswordUntilItOpensTheFile) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    source.admin().execute("CREATE TABLE " + source.quoted() +
                           ".items (id INT PRIMARY KEY, name VARCHAR(20))");
    source.admin().execute("INSERT INTO " + source.quoted() +
                           ".items VALUES (1, 'pen'), (2, NULL)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("locked.mdb");
    connectTo(server, QString::fromStdString(server.password));
    copyToAccess(source, file);
    ASSERT_TRUE(dialogs.errors.empty());
    // A ";" and a quote, which the file's connection string has to carry intact.
    const QString password = "Pa;s\"w'd";
    // The password is put on after the copy, so the file is written unprotected and the same rows
    // can be expected back.
    setJet4DatabasePassword(file.toStdString(), password.toStdString());

    ScratchDatabase target(server, "_dst");
    target.admin().execute("DROP DATABASE " + target.quoted());
    const QString name = QString::fromStdString(target.name());
    child<QLineEdit>("Edit2")->setText(file);
    // copyToAccess has already recorded its save dialog here, and the comparison below is exact.
    dialogs.asked.clear();

    // Cancelled at the password: nothing starts.
    dialogs.answers = {name, std::nullopt};
    // The database name takes the first answer and the password box the second, which has no value
    // and cancels it.
    action("A_CopyTables2Sql")->trigger();
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"input:new database name", "password:Database password"}));
    EXPECT_EQ(remarks(dialogs.messages), std::vector<QString>{});
    // A name was entered, yet no database of that name exists: the password is settled before the
    // database is created.
    EXPECT_EQ(rows(target.admin(), "SHOW DATABASES LIKE " + mysql::quoteString(target.name())), "");

    // A wrong password is asked again; the right one exports the file.
    dialogs.asked.clear();
    dialogs.prompts.clear();
    dialogs.answers = {name, QString("wrong"), password};
    action("A_CopyTables2Sql")->trigger();
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"input:new database name", "password:Database password",
                                        "password:Database password"}));
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_TRUE(dialogs.prompts[0].contains(file + " is protected"))
        << dialogs.prompts[0].toStdString();
    EXPECT_TRUE(dialogs.prompts[1].contains("does not open")) << dialogs.prompts[1].toStdString();
    EXPECT_EQ(remarks(dialogs.messages), std::vector<QString>{});
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(
        rows(target.admin(), "SELECT id, name FROM " + target.quoted() + ".items ORDER BY id"),
        "1,pen\n2,-\n");
    // The password is not kept once the export is over.
    EXPECT_EQ(module.AccessPassword, "");
}

TEST_F(CopyThroughWindow, TheSavedQueriesRemarkIsShownAfterTheTimeIsTaken) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase target(server, "_dst");
    target.admin().execute("DROP DATABASE " + target.quoted());
    connectTo(server, QString::fromStdString(server.password));
    child<QLineEdit>("Edit2")->setText(
        QString::fromStdString((corpus / "jet3/nwind.mdb").string()));

    bool ended = false;
    std::vector<bool> endedAtRemark;
    // Kept by copy, so that the replacement can call the window's handler first and set `ended`
    // after it has returned.
    auto showEnd = module.OnConvertEnd;
    module.OnConvertEnd = [&](TDataModAbstract* sender) {
        showEnd(sender);
        ended = true;
    };
    // Runs inside the message box and notes whether the end event had come by then. Two messages
    // would give two entries.
    dialogs.onMessage = [&](const QString&) { endedAtRemark.push_back(ended); };
    dialogs.answers = {QString::fromStdString(target.name())};
    module.ExportViews = false;        // every saved query is then left out, and said so
    module.CopyRelationships = false;  // MyISAM would add its remark on foreign keys
    action("A_CopyStructures2Sql")->trigger();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Saved queries were not exported: "))
        << dialogs.messages[0].toStdString();
    // One entry with the value true: the single remark came after the end event, not during the
    // copy.
    EXPECT_EQ(endedAtRemark, std::vector<bool>{true});
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
}

// "Convert every column type" (unchecked at first) lets sakila's enum, set and geometry through;
// its 22 foreign keys hold, and what the conversion has to say comes as one message at the end.
TEST_F(CopyThroughWindow, EveryColumnTypeOnRequestAndOneMessageOfRemarks) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase sakila(server, "_sakila");
    loadSakila(sakila);
    ScratchDatabase rules(server, "_rules");
    rules.admin().execute("USE " + rules.quoted());
    rules.admin().execute("CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB");
    // Three keys with the same trouble: Access relationships can cascade an update but not set the
    // column to null. That the remarks are gathered into one message shows only with more than one
    // of them.
    for (const char* c : {"c1", "c2", "c3"}) {
        rules.admin().execute("CREATE TABLE " + std::string(c) +
                              " (id INT PRIMARY KEY, p INT, CONSTRAINT fk_" + c +
                              " FOREIGN KEY (p) REFERENCES p (id) ON UPDATE SET NULL) "
                              "ENGINE=InnoDB");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    connectTo(server, QString::fromStdString(server.password));
    auto* allTypes = child<QCheckBox>("ChkAllTypes");
    EXPECT_EQ(allTypes->text(), "Convert every column type");
    EXPECT_FALSE(allTypes->isChecked());

    // Sakila's geometry column stops this first copy, as the box is still unchecked; the refusal
    // becomes a message, and the rest of the test starts from a cleared list.
    copyToAccess(sakila, dir.filePath("refused.mdb"));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.front().contains(
        "Unknown data type: geometry while creating field location"))
        << dialogs.messages.front().toStdString();

    allTypes->setChecked(true);
    dialogs.messages.clear();
    const QString file = dir.filePath("sakila.mdb");
    copyToAccess(sakila, file);
    EXPECT_TRUE(dialogs.errors.empty());
    // The receipt is filtered out, so exactly one remaining message means the remarks were joined,
    // line by line.
    const std::vector<QString> said = remarks(dialogs.messages);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].startsWith("Index `idx_location` of table `address` was left out"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("\nColumns that took the Access type of the column they refer to"))
        << said[0].toStdString();
    // grep -c counts matching lines, and mdb-schema writes one line for each foreign key.
    EXPECT_EQ(run("mdb-schema '" + file.toStdString() + "' mysql | grep -c 'FOREIGN KEY'"), "22\n");

    // Three foreign keys left out: one message naming all three, not a box each.
    dialogs.messages.clear();
    copyToAccess(rules, dir.filePath("rules.mdb"));
    const std::vector<QString> leftOut = remarks(dialogs.messages);
    ASSERT_EQ(leftOut.size(), 1u);
    // count() looks within the one message, so it finds the phrase once for each of c1, c2 and c3.
    EXPECT_EQ(leftOut[0].count("was left out of the Access file"), 3) << leftOut[0].toStdString();
}

}  // namespace
}  // namespace velunder::test

namespace velunder::test {
namespace {

// "Views as tables" (unchecked at first): a view becomes a saved query, or, checked, a table of
// its rows.
TEST_F(CopyThroughWindow, ViewsBecomeSavedQueriesUnlessViewsAsTablesIsChecked) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "_views");
    db.admin().execute("USE " + db.quoted());
    db.admin().execute("CREATE TABLE t (id INT PRIMARY KEY, x INT)");
    // Row 1 passes the view's x > 0 and row 2, with -1, does not, so a table made from the view
    // holds one row, "1,5".
    db.admin().execute("INSERT INTO t VALUES (1, 5), (2, -1)");
    db.admin().execute("CREATE VIEW v AS SELECT id, x FROM t WHERE x > 0");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    connectTo(server, QString::fromStdString(server.password));
    auto* asTables = child<QCheckBox>("ChkViewsAsTables");
    EXPECT_EQ(asTables->text(), "Views as tables");
    EXPECT_FALSE(asTables->isChecked());

    const QString queries = dir.filePath("queries.mdb");
    copyToAccess(db, queries);
    EXPECT_TRUE(dialogs.errors.empty());
    // The two checks belong together: v is listed among the queries and is missing from the
    // tables, so it was copied in one form.
    EXPECT_EQ(run("mdb-queries -L -1 '" + queries.toStdString() + "'"), "v\n");
    EXPECT_EQ(run("mdb-tables -1 '" + queries.toStdString() + "'"), "t\n");

    asTables->setChecked(true);
    const QString tables = dir.filePath("tables.mdb");
    copyToAccess(db, tables);
    EXPECT_TRUE(dialogs.errors.empty());
    // Now the other way round: the file has no query, and v can be exported as a table with the
    // rows it had at the copy.
    EXPECT_EQ(run("mdb-queries -L -1 '" + tables.toStdString() + "'"), "");
    EXPECT_EQ(run("mdb-export '" + tables.toStdString() + "' v"), "id,x\n1,5\n");
}

}  // namespace
}  // namespace velunder::test
