// The window connected to a node of the test Galera cluster (scripts/galera-sandbox.sh).

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <sstream>

#include "AppFixture.h"
#include "ScratchDatabase.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder::test {
namespace {

// The cluster's first node, or nothing when the run started no cluster.
std::optional<ServerSettings> firstNode() {
    std::stringstream ports(envOr("VELUNDER_TEST_GALERA_PORTS"));
    std::string port;
    // An empty port list makes this first read fail and gives nullopt. A list such as "4001,4002"
    // yields 4001, and the later ports are never read.
    if (!std::getline(ports, port, ',')) {
        return std::nullopt;
    }
    return ServerSettings{envOr("VELUNDER_TEST_GALERA_HOST", "127.0.0.1"), std::stoi(port),
                          envOr("VELUNDER_TEST_GALERA_USER"),
                          envOr("VELUNDER_TEST_GALERA_PASSWORD"), ""};
}

using GaleraWindow = AppFixture;

TEST_F(GaleraWindow, NamesTheClusterOffersInnoDbAndAsksForMissingKeys) {
    const std::optional<ServerSettings> node = firstNode();
    if (!node) {
        // A missing cluster fails the test only when a server is required and the run expects
        // Galera. FAIL returns at once, so the skip below covers the remaining cases.
        if (serverRequired() && envOr("VELUNDER_GALERA_EXPECTED") == "1") {
            FAIL() << "galera-4 is installed but the test cluster did not come up";
        }
        GTEST_SKIP() << "no test Galera cluster (install galera-4 and run scripts/test.sh)";
    }
    ScratchDatabase source(*node, "_src");
    // The table deliberately has no key, and it must be created before innodb_force_primary_key is
    // turned on, because InnoDB would refuse it afterwards.
    source.admin().execute("CREATE TABLE " + source.quoted() + ".loose (a INT) ENGINE=InnoDB");
    source.admin().execute("INSERT INTO " + source.quoted() + ".loose VALUES (1), (2)");

    connectTo(*node, QString::fromStdString(node->password));
    EXPECT_EQ(form.windowTitle(), "Velunder - node of Galera cluster `velunder-test` of 3 nodes");
    EXPECT_EQ(child<QComboBox>("ComboTableType")->currentText(), "InnoDB");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("loose.mdb");
    const auto found = list()->findItems(QString::fromStdString(source.name()), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    clickLine(list()->row(found.front()));
    dialogs.answers = {file};
    action("A_SelectSave")->trigger();
    action("A_CopyTables")->trigger();
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();

    // From here on the node rejects InnoDB tables without a primary key, so `loose` can't be
    // recreated as it was exported.
    source.admin().execute("SET GLOBAL innodb_force_primary_key = ON");
    // The setting is server-wide, so a destructor resets it even when an ASSERT leaves the test
    // early. The borrowed connection stays valid because `source` is declared earlier and
    // destroyed later.
    struct Restore {
        mysql::Connection& c;
        ~Restore() { c.execute("SET GLOBAL innodb_force_primary_key = OFF"); }
    } restore{source.admin()};
    ScratchDatabase target(*node, "_dst");
    // Frees the name for the copy, which receives it as the dialog answer below. The admin
    // connection is still used for the final check.
    target.admin().execute("DROP DATABASE " + target.quoted());
    child<QLineEdit>("Edit2")->setText(file);
    dialogs.answers = {QString::fromStdString(target.name())};
    dialogs.replies = {true};
    action("A_CopyTables2Sql")->trigger();

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions.front().contains(": `loose`."))
        << dialogs.questions.front().toStdString();
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    mysql::ReadOnlyQuery q(target.admin());
    // Counts primary key columns of the copied table that are marked invisible. A result of 1
    // shows that a key was added without appearing in SELECT *.
    q.setSql("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
             target.name() +
             "' AND TABLE_NAME = 'loose' AND COLUMN_KEY = 'PRI' AND EXTRA LIKE "
             "'%INVISIBLE%'");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

}  // namespace
}  // namespace velunder::test
