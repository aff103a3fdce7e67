// Whole conversions started from the window's actions, with the dialogs answered by the test and
// the results read back by an independent reader (mdbtools).

#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "ScratchDatabase.h"

namespace velunder::test {
namespace {

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (p && std::fgets(buffer, sizeof buffer, p.get())) {
        out += buffer;
    }
    return out;
}

using CopyThroughWindow = AppFixture;

TEST_F(CopyThroughWindow, CopyTablesWritesTheSelectedDatabaseIntoAnAccessFile) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "_window");
    db.admin().execute("CREATE TABLE " + db.quoted() +
                       ".items (id INT PRIMARY KEY, name VARCHAR(20))");
    db.admin().execute("INSERT INTO " + db.quoted() +
                       ".items VALUES (1, 'pen'), (2, 'ink'), (3, NULL)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("shop.mdb");

    connectTo(server, QString::fromStdString(server.password));
    const auto found = list()->findItems(QString::fromStdString(db.name()), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    clickLine(list()->row(found.front()));
    dialogs.answers = {file};
    action("A_SelectSave")->trigger();
    ASSERT_EQ(child<QLineEdit>("Edit1")->text(), file);
    action("A_CopyTables")->trigger();

    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
    ASSERT_TRUE(std::filesystem::exists(file.toStdString()));
    EXPECT_EQ(text("LbDb").toStdString(), db.name());
    EXPECT_EQ(text("LbTableTotal"), "1");
    EXPECT_EQ(text("LbTableCurrent"), "1");
    EXPECT_EQ(text("LbRowTotal"), "3");
    EXPECT_EQ(text("LbRowCurrent"), "3");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(list()->selectedItems().isEmpty());  // reloaded at the end

    const std::string path = "'" + file.toStdString() + "'";
    EXPECT_EQ(run("mdb-tables -1 " + path), "items\n");
    EXPECT_EQ(run("mdb-export " + path + " items"), "id,name\n1,\"pen\"\n2,\"ink\"\n3,\n");
}

}  // namespace
}  // namespace velunder::test
