// to-access --into: the server's tables added to Access files that exist, run as a user would
// run velunder-cli. Everything the file held comes through row for row (Access's own hidden
// tables and objects, queries, relationships), mdbtools, mdb-reader and check read the result;
// clashes fail, replace or append; a refused run, or one killed at any moment, leaves the file
// byte for byte as it was (or, once renamed, complete); a protected or encrypted file stays so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliRun.h"
#include "OracleReaders.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "jet/api/Reading.h"

using namespace velunder::test;
namespace fs = std::filesystem;
namespace jet = velunder::jet;

namespace {

// A writable copy of a corpus file (the corpus may be read-only) in this process's folder.
fs::path copyOf(const fs::path& from, const std::string& name,
                const std::string& folder = "velunder-into") {
    const fs::path to = freshTempPath(folder, name);
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
}

CliOutcome toAccess(const ServerSettings& s, const std::string& database, const fs::path& file,
                    const std::vector<std::string>& more = {}, const EnvChanges& env = {}) {
    std::vector<std::string> args = {"to-access", "--database", database, "--into", file.string()};
    args.insert(args.end(), more.begin(), more.end());
    const auto login = serverLoginArgs(s);
    args.insert(args.end(), login.begin(), login.end());
    return runCli(args, env);
}

jet::Database open(const fs::path& file, const std::string& password = {}) {
    jet::OpenOptions options;
    if (!password.empty()) {
        options.password = password;
    }
    return jet::Database::open(file, options);
}

std::vector<std::vector<jet::Value>> rowsOf(const jet::Database& db, const std::string& table) {
    std::vector<std::vector<jet::Value>> rows;
    jet::RowCursor cursor = db.rows(db.tableDef(table));
    std::vector<jet::Value> row;
    while (cursor.next(row)) {
        rows.push_back(row);
    }
    return rows;
}

// What a user made in a file and Access keeps of it: every user table and Access's own hidden
// tables with their rows, every object by name and kind, the relationships by name.
struct Held {
    std::map<std::string, std::vector<std::vector<jet::Value>>> tables;
    std::vector<std::string> objects;
    std::vector<std::string> relationships;
};

Held heldBy(const fs::path& file, const std::string& password = {}) {
    const jet::Database db = open(file, password);
    Held h;
    for (const jet::CatalogEntry& e : db.catalog()) {
        const bool accessTable =
            e.kind == jet::ObjectKind::SystemTable && (e.flags & 0x80000000u) == 0;
        if (e.kind == jet::ObjectKind::Table || accessTable) {
            h.tables[e.name] = rowsOf(db, e.name);
        }
        if (e.kind != jet::ObjectKind::SystemTable) {
            h.objects.push_back(e.name + "/" + std::to_string(int(e.kind)) + "/" +
                                std::to_string(e.type));
        }
    }
    for (const auto& r : jet::readRelationships(db)) {
        h.relationships.push_back(r.name);
    }
    std::sort(h.objects.begin(), h.objects.end());
    std::sort(h.relationships.begin(), h.relationships.end());
    return h;
}

void expectChecks(const fs::path& file, const EnvChanges& env = {}) {
    const CliOutcome c = runCli({"check", file.string()}, env);
    EXPECT_EQ(c.status, 0) << file << ": " << c.out << c.err;
    EXPECT_NE((c.out + c.err).find(": consistent"), std::string::npos) << c.out << c.err;
}

std::string queriesOf(const fs::path& file, const EnvChanges& env = {}) {
    const CliOutcome q = runCli({"queries", file.string()}, env);
    EXPECT_EQ(q.status, 0) << q.err;
    return q.out;
}

// A small server database with two new tables of every common kind of value.
void fillNewTables(ScratchDatabase& db) {
    auto& c = db.admin();
    const std::string d = db.quoted() + ".";
    c.execute("CREATE TABLE " + d +
              "srv_items (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(30) NOT NULL UNIQUE, "
              "price DECIMAL(10,2), made DATETIME, note TEXT)");
    c.execute("INSERT INTO " + d +
              "srv_items (name, price, made, note) VALUES ('one', 1.50, '2024-01-02 03:04:05', "
              "'first'), ('two', NULL, NULL, REPEAT('x', 3000)), ('Ünïcode', 99999.99, "
              "'1999-12-31 23:59:59', '')");
    c.execute("CREATE TABLE " + d +
              "srv_lines (id INT PRIMARY KEY, item INT NOT NULL, qty SMALLINT, "
              "FOREIGN KEY (item) REFERENCES srv_items(id))");
    c.execute("INSERT INTO " + d + "srv_lines VALUES (1, 1, 5), (2, 1, -3), (3, 3, 0)");
}

TEST(IntoExisting, AddsTablesAndKeepsEverythingTheFileHeld) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    ScratchDatabase db(s, "_add");
    fillNewTables(db);
    // Files Access wrote: an application with forms, reports, macros and modules (Jet 3), Jet 4
    // files (one with Access's object storage), an ACE file with saved queries and an Access
    // 2007 application with forms and reports.
    const fs::path fixtures = fs::path(VELUNDER_SOURCE_DIR) / "tests/fixtures";
    for (const fs::path& source :
         {corpus / "jet3/nwind.mdb", corpus / "jet4/adox_jet4.mdb", corpus / "jet4/testV2000.mdb",
          corpus / "ace/queryTestV2007.accdb", fixtures / "ASampleDatabase.accdb"}) {
        SCOPED_TRACE(source.string());
        const fs::path file = copyOf(source, source.filename().string());
        const Held before = heldBy(file);
        const std::string queriesBefore = queriesOf(file);
        const CliOutcome r = toAccess(s, db.name(), file);
        ASSERT_EQ(r.status, 0) << r.err;

        const Held after = heldBy(file);
        for (const auto& [table, rows] : before.tables) {
            ASSERT_TRUE(after.tables.count(table)) << table;
            EXPECT_TRUE(after.tables.at(table) == rows) << "rows of " << table << " changed";
        }
        for (const std::string& o : before.objects) {
            EXPECT_TRUE(std::binary_search(after.objects.begin(), after.objects.end(), o)) << o;
        }
        EXPECT_EQ(after.relationships.size(), before.relationships.size() + 1);  // srv_lines'
        EXPECT_EQ(queriesOf(file), queriesBefore);
        expectChecks(file);

        // The new tables as the server has them, read by both other readers.
        const auto items = oracle::mdbReaderRows(file, "srv_items");
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[2]["name"], "Ünïcode");
        EXPECT_EQ(items[1]["note"].get<std::string>().size(), 3000u);
        const std::string lines = oracle::mdbTool("mdb-export", file, "srv_lines");
        EXPECT_NE(lines.find("2,1,-3"), std::string::npos) << lines;
        const std::string tables = oracle::mdbTool("mdb-tables", file, "-1");
        for (const auto& [table, rows] : before.tables) {
            if (table.rfind("MSys", 0) != 0) {
                EXPECT_NE(tables.find(table), std::string::npos) << table;
            }
        }
    }
}

TEST(IntoExisting, ClashesFailNamingEveryTableAndLeaveTheFileAlone) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(s, "_clash");
    db.admin().execute("CREATE TABLE " + db.quoted() + ".shippers (ShipperID INT PRIMARY KEY)");
    db.admin().execute("CREATE TABLE " + db.quoted() + ".CATEGORIES (CategoryID INT)");
    db.admin().execute("CREATE TABLE " + db.quoted() + ".fresh (id INT)");
    const fs::path file = copyOf(corpus / "jet3/nwind.mdb", "clash.mdb");
    const auto bytes = readFile(file);
    const CliOutcome r = toAccess(s, db.name(), file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"CATEGORIES\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"shippers\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\"fresh\""), std::string::npos) << r.err;
    EXPECT_TRUE(readFile(file) == bytes);

    // Usage: --into names a file that exists, and keeps its own version.
    const CliOutcome missing = toAccess(s, db.name(), file.string() + ".nothere");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("does not exist; use --out"), std::string::npos) << missing.err;
    const CliOutcome version = toAccess(s, db.name(), file, {"--access-version", "97"});
    EXPECT_NE(version.status, 0);
    EXPECT_TRUE(readFile(file) == bytes);
}

TEST(IntoExisting, ReplaceKeepsWhatStillHoldsAndNamesWhatGoes) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(s, "_replace");
    // Customers keeps its key (Orders' relationship stays, and its rows satisfy it) but loses
    // the address columns the invoice queries name.
    db.admin().execute("CREATE TABLE " + db.quoted() +
                       ".customers (CustomerID VARCHAR(5) PRIMARY KEY, CompanyName VARCHAR(40))");
    db.admin().execute("INSERT INTO " + db.quoted() +
                       ".customers SELECT CustomerID, CompanyName FROM " + db.quoted() +
                       ".customers WHERE 0");
    const fs::path file = copyOf(corpus / "jet3/nwind.mdb", "replace.mdb");
    {
        // Every customer of the orders, so the enforced relationship stays enforced.
        const jet::Database nwind = open(file);
        std::string values;
        for (const auto& row : rowsOf(nwind, "Customers")) {
            values += (values.empty() ? "('" : ", ('") + std::get<std::string>(row[0]) + "', 'C')";
        }
        db.admin().execute("INSERT INTO " + db.quoted() + ".customers VALUES " + values);
    }
    const Held before = heldBy(file);
    const CliOutcome r = toAccess(s, db.name(), file, {"--existing", "replace"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("saved query 'Invoices' (the new 'Customers' has no column 'Address')"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("without enforced integrity"), std::string::npos) << r.err;

    const Held after = heldBy(file);
    EXPECT_EQ(after.relationships, before.relationships);
    EXPECT_EQ(after.tables.at("customers").size(), before.tables.at("Customers").size());
    EXPECT_EQ(after.tables.count("Customers"), 0u);
    EXPECT_TRUE(after.tables.at("Orders") == before.tables.at("Orders"));
    const std::string queries = queriesOf(file);
    EXPECT_EQ(queries.find("\"name\":\"Invoices\""), std::string::npos);
    EXPECT_NE(queries.find("\"name\":\"Alphabetical List of Products\""), std::string::npos);
    expectChecks(file);
    const std::string customers = oracle::mdbTool("mdb-export", file, "customers");
    EXPECT_NE(customers.find("\"ALFKI\",\"C\""), std::string::npos) << customers;
}

TEST(IntoExisting, AppendAddsRowsAndCountersContinue) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    ScratchDatabase db(s, "_append");
    // Matched by name, letter case aside; the autonumber is left to the file; Phone is not sent.
    db.admin().execute("CREATE TABLE " + db.quoted() + ".SHIPPERS (companyname VARCHAR(40))");
    db.admin().execute("INSERT INTO " + db.quoted() + ".SHIPPERS VALUES ('Six'), ('Seven')");
    const fs::path file = copyOf(corpus / "jet3/nwind.mdb", "append.mdb");
    const Held before = heldBy(file);
    const CliOutcome r = toAccess(s, db.name(), file, {"--existing", "append"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = oracle::mdbReaderRows(file, "Shippers");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3]["ShipperID"], 4);
    EXPECT_EQ(rows[4]["ShipperID"], 5);
    EXPECT_EQ(rows[4]["CompanyName"], "Seven");
    EXPECT_TRUE(rows[4]["Phone"].is_null());
    const Held after = heldBy(file);
    EXPECT_EQ(after.relationships, before.relationships);
    expectChecks(file);
}

TEST(IntoExisting, RefusedAppendsLeaveTheFileByteForByte) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    struct Case {
        const char* what;
        const char* table;  // the server's Shippers, then its rows
        const char* rows;
        const char* message;
    };
    const Case cases[] = {
        {"unknown column", "(CompanyName VARCHAR(40), Fax VARCHAR(10))", "('x', NULL)",
         "table \"Shippers\", column \"Fax\": the file's table has no such column"},
        {"type without a form", "(CompanyName VARCHAR(40), Phone BLOB)", "('x', 'y')",
         "column \"Phone\": its binary data have no form in the file's Text column"},
        {"value out of range", "(CompanyName VARCHAR(100))", "(REPEAT('x', 41))",
         "is longer than the column's 40 characters"},
        {"duplicate key", "(ShipperID INT, CompanyName VARCHAR(40))", "(9, 'a'), (2, 'b')",
         "index 'PrimaryKey' of table 'Shippers' already holds the value 2"},
    };
    const fs::path file = copyOf(corpus / "jet3/nwind.mdb", "refused.mdb", "velunder-into-refused");
    const auto bytes = readFile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDatabase db(s, "_refused");
        db.admin().execute("CREATE TABLE " + db.quoted() + ".Shippers " + c.table);
        db.admin().execute("INSERT INTO " + db.quoted() + ".Shippers VALUES " + c.rows);
        const CliOutcome r = toAccess(s, db.name(), file, {"--existing", "append"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(readFile(file) == bytes);
    }
    // Nothing beside it either: the new file was dropped each time.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

// The type of the root page of each real index of `table`: 0x04 a leaf, 0x03 a node above
// leaves.
std::vector<int> rootPageTypes(const fs::path& file, const std::string& table) {
    const jet::Database db = open(file);
    const uint32_t pageSize = db.header().format().pageSize;
    const auto bytes = readFile(file);
    std::vector<int> types;
    for (const auto& ix : db.tableDef(table).realIndexes) {
        types.push_back(bytes.at(size_t(ix.rootPage) * pageSize));
    }
    return types;
}

TEST(IntoExisting, AppendGrowsIndexesByALevel) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_ORACLE();
    // A file this program wrote, whose key and unique text index fit one leaf each; the
    // appended rows make both trees split and gain a level.
    ScratchDatabase first(s, "_grow1");
    const std::string t = first.quoted() + ".items";
    first.admin().execute("CREATE TABLE " + t +
                          " (id INT PRIMARY KEY AUTO_INCREMENT, code VARCHAR(40) UNIQUE)");
    first.admin().execute("INSERT INTO " + t + " (code) SELECT CONCAT('old-', seq) FROM " +
                          first.quoted() + ".seq_1_to_20");
    const fs::path file = freshTempPath("velunder-into", "grow.mdb");
    auto login = serverLoginArgs(s);
    std::vector<std::string> args = {"to-access", "--database", first.name(), "--out",
                                     file.string()};
    args.insert(args.end(), login.begin(), login.end());
    ASSERT_EQ(runCli(args).status, 0);
    for (int type : rootPageTypes(file, "items")) {
        EXPECT_EQ(type, 0x04);
    }

    ScratchDatabase more(s, "_grow2");
    more.admin().execute("CREATE TABLE " + more.quoted() + ".items (code VARCHAR(40))");
    more.admin().execute("INSERT INTO " + more.quoted() +
                         ".items SELECT CONCAT('new-', seq) FROM " + more.quoted() +
                         ".seq_1_to_3000");
    const CliOutcome r = toAccess(s, more.name(), file, {"--existing", "append"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int type : rootPageTypes(file, "items")) {
        EXPECT_EQ(type, 0x03);
    }
    expectChecks(file);
    const auto rows = oracle::mdbReaderRows(file, "items");
    ASSERT_EQ(rows.size(), 3020u);
    EXPECT_EQ(rows.back()["id"], 3020);
    EXPECT_EQ(rows.back()["code"], "new-3000");
    // The unique index now holds old and new keys: a new old one is refused.
    ScratchDatabase again(s, "_grow3");
    again.admin().execute("CREATE TABLE " + again.quoted() + ".items (code VARCHAR(40))");
    again.admin().execute("INSERT INTO " + again.quoted() + ".items VALUES ('new-1234')");
    const auto bytes = readFile(file);
    const CliOutcome dup = toAccess(s, again.name(), file, {"--existing", "append"});
    EXPECT_EQ(dup.status, 1);
    EXPECT_NE(dup.err.find("new-1234"), std::string::npos) << dup.err;
    EXPECT_TRUE(readFile(file) == bytes);
}

TEST(IntoExisting, AKilledRunLeavesTheOldFileOrTheWholeNewOne) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(s, "_kill");
    db.admin().execute("CREATE TABLE " + db.quoted() +
                       ".bulk (id INT PRIMARY KEY, word VARCHAR(30) UNIQUE, n DOUBLE)");
    db.admin().execute("INSERT INTO " + db.quoted() +
                       ".bulk SELECT seq, CONCAT('w', seq), seq / 7 FROM " + db.quoted() +
                       ".seq_1_to_150000");
    const fs::path original = copyOf(corpus / "jet3/nwind.mdb", "kill-original.mdb");
    const auto bytes = readFile(original);
    // How long a whole run takes here, to spread the kills over it.
    const fs::path timed = copyOf(original, "kill-timed.mdb");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(toAccess(s, db.name(), timed).status, 0);
    const double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string pwd = "MYSQL_PWD=" + shellQuote(s.password) + " ";
    int old = 0, renewed = 0;
    // Kills spread over the run and past its end; the last one comes late enough for the run
    // to have finished, so both outcomes are seen.
    for (int i = 1; i <= 10; ++i) {
        const double delay = i < 10 ? whole * i / 6 : whole * 3;
        SCOPED_TRACE("killed after " + std::to_string(delay) + " s");
        const fs::path file = copyOf(original, "kill.mdb");
        runCommand(pwd + "timeout -s KILL " + std::to_string(delay) + " " + cli() +
                   " to-access --database " + shellQuote(db.name()) + " --into " +
                   shellQuote(file.string()) + serverOptions(s) + " >/dev/null 2>&1");
        if (readFile(file) == bytes) {
            ++old;
            continue;
        }
        ++renewed;
        expectChecks(file);
        const jet::Database result = open(file);
        EXPECT_EQ(result.tableDef("bulk").rowCount, 150000u);
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(renewed, 0);
    RecordProperty("kept", old);
    RecordProperty("renewed", renewed);
}

TEST(IntoExisting, ProtectedAndEncryptedFilesStaySo) {
    VELUNDER_REQUIRE_TEST_SERVER(s);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(s, "_locked");
    fillNewTables(db);
    // A Jet 4 file this program protected, and an encrypted Access 2010 file.
    const fs::path mdb = freshTempPath("velunder-into", "protected.mdb");
    const CliOutcome made =
        runCli({"copy-mdb", (corpus / "jet4/testV2000.mdb").string(), mdb.string()},
               {{"VELUNDER_NEW_ACCESS_PASSWORD", "s3cret"}});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path accdb = copyOf(corpus / "ace/passwordV2010.accdb", "encrypted.accdb");
    for (const auto& [file, password] :
         std::vector<std::pair<fs::path, std::string>>{{mdb, "s3cret"}, {accdb, "password"}}) {
        SCOPED_TRACE(file.filename().string());
        const EnvChanges with = {{"VELUNDER_ACCESS_PASSWORD", password}};
        const EnvChanges without = {{"VELUNDER_ACCESS_PASSWORD", std::nullopt}};
        const Held before = heldBy(file, password);
        EXPECT_NE(toAccess(s, db.name(), file, {}, without).status, 0);
        const CliOutcome r = toAccess(s, db.name(), file, {}, with);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(runCli({"tables", file.string()}, without).status, 0);
        const CliOutcome tables = runCli({"tables", file.string()}, with);
        EXPECT_EQ(tables.status, 0) << tables.err;
        EXPECT_NE(tables.out.find("srv_items"), std::string::npos) << tables.out;
        const Held after = heldBy(file, password);
        for (const auto& [table, rows] : before.tables) {
            EXPECT_TRUE(after.tables.at(table) == rows) << table;
        }
        expectChecks(file, with);
    }
}

}  // namespace
