// The review dialog of the generated script: Run, Clear then Run, Close and Esc.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "AppFixture.h"

namespace velunder::test {
namespace {

// The CRLF line ends matter: the text box hands back plain "\n", so a script that passed through
// it without conversion would differ from this one.
const std::string kScript =
    "CREATE DATABASE `shop`;\r\n\r\nUSE `shop`;\r\n\r\nCREATE TABLE `t` (\r\n  `id` int\r\n) "
    "ENGINE=MyISAM;\r\n\r\n";

// Each test passes review() the user's actions, then checks its return value and module.SqlScript,
// which carries the script into the dialog and the result back out.
class ReviewSql : public AppFixture {
  protected:
    ReviewSql() {
        // Hook the review through the check box, as the user does.
        child<QWidget>("Panel1")->setEnabled(true);
        QApplication::processEvents();
        // click() does nothing on a disabled check box, hence the enabled panel first.
        child<QCheckBox>("ChkEditSql")->click();
        module.SqlScript = kScript;
    }

    // Fires OnEditSql; while the dialog is open, `act` does what the user does in it.
    bool review(const std::function<void()>& act) {
        // Has to be queued before the event is fired, because Fire returns only after the dialog
        // closes. The zero timer then runs inside the dialog's own event loop.
        QTimer::singleShot(0, &logFm, [this, act] {
            EXPECT_TRUE(logFm.isVisible());
            EXPECT_TRUE(logFm.isModal());
            // Taken before `act` runs, so it holds the text as first shown, not as edited.
            seen = logFm.Memo1()->toPlainText();
            act();
        });
        // Starts as true, so a false result can only come from the handler.
        bool proceed = true;
        Fire(module.OnEditSql, &module, proceed);
        EXPECT_FALSE(logFm.isVisible());
        // The box is emptied on closing, so the outcome has to be read from module.SqlScript.
        EXPECT_TRUE(logFm.Memo1()->toPlainText().isEmpty());
        return proceed;
    }
    QPushButton* button(const char* name) {
        return logFm.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    QString seen;
};

TEST_F(ReviewSql, RunWithoutChangesKeepsTheScriptExactly) {
    EXPECT_TRUE(review([this] { QTest::mouseClick(button("BnRun"), Qt::LeftButton); }));
    EXPECT_EQ(module.SqlScript, kScript);
    // The box showed "\n" where the script has "\r\n", yet the check above finds the original line
    // ends intact.
    EXPECT_TRUE(seen.startsWith("CREATE DATABASE `shop`;\n\nUSE `shop`;"));
}

TEST_F(ReviewSql, AnEditedStatementIsWhatRuns) {
    EXPECT_TRUE(review([this] {
        logFm.Memo1()->setPlainText("DROP TABLE x;\nCREATE TABLE x (a int);");
        QTest::mouseClick(button("BnRun"), Qt::LeftButton);
    }));
    // The "\n" typed between the statements comes back as "\r\n", and no line end is added after
    // the last one.
    EXPECT_EQ(module.SqlScript, "DROP TABLE x;\r\nCREATE TABLE x (a int);");
}

TEST_F(ReviewSql, ClearThenRunHandsOnAnEmptyScript) {
    EXPECT_TRUE(review([this] {
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        EXPECT_TRUE(logFm.isVisible());  // Clear leaves the dialog open
        QTest::mouseClick(button("BnRun"), Qt::LeftButton);
    }));
    // An empty script still counts as Run: review() returns true and the old text is not kept.
    EXPECT_EQ(module.SqlScript, "");
}

TEST_F(ReviewSql, CloseAndEscLetNothingRun) {
    EXPECT_FALSE(review([this] {
        logFm.Memo1()->setPlainText("edited");
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
    }));
    // The text "edited" is dropped, since closing leaves the script as it was.
    EXPECT_EQ(module.SqlScript, kScript);
    EXPECT_FALSE(review([this] { QTest::keyClick(&logFm, Qt::Key_Escape); }));
    EXPECT_EQ(module.SqlScript, kScript);

    // The next review shows only its own script.
    module.SqlScript = "USE `other`;\r\n";
    EXPECT_TRUE(review([this] { QTest::mouseClick(button("BnRun"), Qt::LeftButton); }));
    EXPECT_EQ(seen, "USE `other`;\n");
}

TEST_F(ReviewSql, UncheckingTheBoxUnhooksTheReview) {
    EXPECT_TRUE(module.OnEditSql);
    child<QCheckBox>("ChkEditSql")->click();
    EXPECT_FALSE(module.OnEditSql);
}

TEST(ReviewDialog, HasItsButtonsInOrderAndNoDefaultButton) {
    app::TLogFm dialog;
    EXPECT_EQ(dialog.windowTitle(), "SQL");
    EXPECT_EQ(dialog.size(), QSize(632, 435));
    // Starts below zero so that a first button at x = 0 still passes.
    int lastX = -1;
    for (auto [name, caption] :
         {std::pair{"BnRun", "&Run"}, {"Button1", "Cl&ear"}, {"Button2", "&Close"}}) {
        auto* b = dialog.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption);
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter would then
        // press one of them.
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << name;
        EXPECT_GT(b->x(), lastX);
        lastX = b->x();
    }
    EXPECT_EQ(dialog.Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

}  // namespace
}  // namespace velunder::test
