// A key the server holds apart but Access counts as the same (text differing only in case, under a
// binary collation) stops the copy at the repeated row, in a table with others before and after
// it: the message names the index, the table and the value as the repeated row spells it, and no
// file takes the name. The outcome must not depend on where the repeat lies or how far its twin
// is: the second row right after its twin, a middle row, and the last row of the table.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"

using namespace velunder::test;

namespace {

namespace fs = std::filesystem;

struct Repeat {
    const char* where;
    int row;   // the repeated row's id (the rows come in id order)
    int twin;  // the id of the row it repeats
};

}  // namespace

TEST(DuplicateKeyToAccess, RepeatedKeyStopsTheCopyAtItsRowWhereverItLies) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    constexpr int kRows = 300;
    const std::vector<Repeat> repeats = {
        {"second row, right after its twin", 2, 1},
        {"middle row", 150, 40},
        {"last row, twin first", kRows, 1},
    };
    const fs::path dir = processTempDir("velunder-duplicate-key");
    fs::create_directories(dir);
    for (const Repeat& r : repeats) {
        SCOPED_TRACE(r.where);
        ScratchDatabase db(server);
        auto& c = db.admin();
        c.execute("USE " + db.quoted());
        // Copied in name order: a before b, c after it.
        c.execute("CREATE TABLE a (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB");
        c.execute("INSERT INTO a VALUES (1, 'one'), (2, 'two')");
        // The note keeps the unique index from covering the read, so the rows come in id order.
        c.execute(
            "CREATE TABLE b (id INT PRIMARY KEY, code VARCHAR(20) CHARACTER SET utf8mb4 COLLATE "
            "utf8mb4_bin NOT NULL, note VARCHAR(10), UNIQUE KEY uq_code (code)) ENGINE=InnoDB");
        std::string values;
        for (int id = 1; id <= kRows; ++id) {
            // Codes out of order, so that no ascending shortcut decides; the repeat is its
            // twin's code in upper case.
            const int of = id == r.row ? r.twin : id;
            std::string code = "k" + std::to_string((of * 7919) % 100003) + "x";
            if (id == r.row) {
                for (char& ch : code) {
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                }
            }
            values +=
                (values.empty() ? "(" : ", (") + std::to_string(id) + ", '" + code + "', 'n')";
        }
        c.execute("INSERT INTO b VALUES " + values);
        c.execute("CREATE TABLE c (id INT PRIMARY KEY) ENGINE=InnoDB");
        c.execute("INSERT INTO c VALUES (1), (2), (3)");

        const fs::path file = dir / "repeat.mdb";
        fs::remove(file);
        const auto out =
            run("MYSQL_PWD=" + shellQuote(server.password) + " " + cli() +
                " to-access --database " + shellQuote(db.name()) + " --out " +
                shellQuote(file.string()) + " --host " + shellQuote(server.host) + " --port " +
                std::to_string(server.port) + " --user " + shellQuote(server.user) + " 2>&1");
        EXPECT_NE(out.status, 0) << out.out;
        const std::string message = "index 'uq_code' of table 'b' already holds the value 'K" +
                                    std::to_string((r.twin * 7919) % 100003) +
                                    "X' (column 'code'); the row was not added";
        EXPECT_NE(out.out.find(message), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("did not finish, so no file was made"), std::string::npos)
            << out.out;
        EXPECT_FALSE(fs::exists(file));
        fs::remove(file);
    }
}
