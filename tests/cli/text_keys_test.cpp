// Text Access stores and indexes, from MySQL into each Access version as a user would copy it:
// emoji with skin-tone modifiers and joiners, ß before punctuation, CJK, Hebrew, combining marks,
// ligatures and tab in a unique and a plain index, a table named with accented letters, and an
// enforced relationship over the same text. Each copy must pass `check`, hold in its unique index
// the keys the published General sort codes give, and read back whole in mdb-reader and mdbtools.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "Hex.h"
#include "OracleReaders.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "jet/database/Database.h"
#include "jet/index/IndexPage.h"

using namespace velunder::test;

namespace {

namespace fs = std::filesystem;
using velunder::jet::Bytes;

Bytes hex(const std::string& s) {
    return velunder::test::fromHex(s);
}

// A value and its key (after the column's 7F flag) in the General order of Access 2000, which
// 2000 and 2007 files use, and in Access 2010's, which 2016 files use.
struct Word {
    std::string text;
    const char* key2000;
    const char* key2010;
};

const std::vector<Word>& words() {
    static const std::vector<Word> w = {
        {"\xF0\x9F\x98\x80", "B0 3F B6 FC 01 3F 3F 00", "B0 3F B6 FC 01 3F 3F 00"},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "B0 3F B5 47 B0 3E B8 FD 01 3F 3F 3F 3F 00",
         "B0 3F B5 47 B0 3E B8 FD 01 3F 3F 3F 3F 00"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
         "B0 3F B5 62 B0 3F B5 63 B0 3F B5 61 01 3F 3F 3F 3F 3F 3F 00",
         "B0 3F B5 62 B0 3F B5 63 B0 3F B5 61 01 3F 3F 3F 3F 3F 3F 00"},
        {"Stra\xC3\x9F"
         "e-1",
         "6B 6D 69 4A 6B 6B 51 38 01 01 01 01 80 1F 06 82 00",
         "0E 91 0E 99 0E 8A 0E 02 0E 91 0E 91 0E 21 0D 19 01 01 01 01 80 1F 06 82 00"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", "C0 B6 AC AC 01 00", "FD FF 5D CE FD FF 49 DB 01 00"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "79 A8 79 9F 79 99 79 A0 01 00",
         "28 1B 28 0E 28 07 28 0F 01 00"},
        {"e\xCC\x81", "51 01 0E 00", "0E 21 01 0E 00"},
        {"\xC5\x92\xC3\xA9", "64 51 51 01 02 0E 00", "0E 7C 0E 21 0E 21 01 02 0E 00"},
        {"\xEF\xAC\x81'", "53 59 01 01 01 01 80 0B 06 80 00",
         "0E 23 0E 32 01 01 01 01 80 0B 06 80 00"},
        {"a\tb", "4A 08 03 4C 01 00", "0E 02 07 05 0E 09 01 00"},
        {"M\xC3\xBCller-L\xC3\xBC",
         "60 6F 5E 5E 51 69 5E 6F 01 02 13 02 02 02 02 02 13 01 01 01 80 1F 06 82 00",
         "0E 51 0E 9F 0E 21 0E 48 0E 48 0E 21 0E 8A 0E 48 0E 9F 0E 21 01 01 01 01 80 1F 06 82 "
         "00"},
    };
    return w;
}

const std::string kChildTable =
    "T\xC3\xA2"
    "ble \xC3\x9Cn\xC3\xAF"
    "code";

void makeWords(ScratchDatabase& db) {
    auto& c = db.admin();
    c.execute("USE " + db.quoted());
    // A binary collation keeps every emoji apart on the server's side too.
    c.execute(
        "CREATE TABLE words (id INT PRIMARY KEY, word VARCHAR(40) CHARACTER SET utf8mb4 COLLATE "
        "utf8mb4_bin NOT NULL, note VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, "
        "UNIQUE KEY uq_word (word), KEY ix_note (note)) ENGINE=InnoDB");
    c.execute("CREATE TABLE `" + kChildTable +
              "` (id INT PRIMARY KEY, word VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, "
              "CONSTRAINT fk_word FOREIGN KEY (word) REFERENCES words (word)) ENGINE=InnoDB");
    int id = 0;
    for (const Word& w : words()) {
        ++id;
        const std::string v = velunder::mysql::quoteString(w.text);
        // The plain index holds repeats: every other row notes the first word.
        const std::string note = id % 2 ? v : velunder::mysql::quoteString(words().front().text);
        c.execute("INSERT INTO words VALUES (" + std::to_string(id) + ", " + v + ", " + note + ")");
        c.execute("INSERT INTO `" + kChildTable + "` VALUES (" + std::to_string(id) + ", " + v +
                  ")");
    }
}

// The keys of the index `name` of `table`, in the order its leaf pages hold them.
std::vector<Bytes> indexKeys(const fs::path& file, const std::string& table,
                             const std::string& name) {
    using namespace velunder::jet;
    const Database db = Database::open(file.string());
    const TableDef def = db.tableDef(table);
    auto ix = std::find_if(def.indexes.begin(), def.indexes.end(),
                           [&](const IndexDef& i) { return i.name == name; });
    if (ix == def.indexes.end()) {
        ADD_FAILURE() << "no index " << name;
        return {};
    }
    std::vector<Bytes> keys;
    std::vector<uint32_t> pages{def.realIndexes.at(ix->realIndex).rootPage};
    std::vector<uint8_t> buffer;
    while (!pages.empty()) {
        const uint32_t at = pages.front();
        pages.erase(pages.begin());
        db.file().readPage(at, buffer);
        const IndexPage page = parseIndexPage(buffer, db.format(), at);
        std::vector<uint32_t> children;
        for (const IndexEntry& e : page.entries) {
            if (page.leaf) {
                keys.push_back(e.key);
            } else {
                children.push_back(e.child);
            }
        }
        pages.insert(pages.begin(), children.begin(), children.end());
    }
    return keys;
}

TEST(TextKeysToAccess, EveryStoredTextIsIndexedInEachVersion) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_ORACLE();
    ScratchDatabase db(server);
    makeWords(db);
    const fs::path dir = processTempDir("velunder-text-keys");
    fs::create_directories(dir);
    for (const std::string version : {"2000", "2007", "2016"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file = dir / ("words" + version + (version == "2000" ? ".mdb" : ".accdb"));
        fs::remove(file);
        auto r = run("MYSQL_PWD=" + shellQuote(server.password) + " " + cli() +
                     " to-access --database " + shellQuote(db.name()) + " --out " +
                     shellQuote(file.string()) + " --access-version " + version + " --host " +
                     shellQuote(server.host) + " --port " + std::to_string(server.port) +
                     " --user " + shellQuote(server.user) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        auto checked = run(cli() + " check " + shellQuote(file.string()) + " 2>&1");
        EXPECT_EQ(checked.status, 0) << checked.out;

        std::vector<Bytes> expected;
        for (const Word& w : words()) {
            Bytes k{0x7F};
            const Bytes v = hex(version == "2016" ? w.key2010 : w.key2000);
            k.insert(k.end(), v.begin(), v.end());
            expected.push_back(k);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(indexKeys(file, "words", "uq_word"), expected);

        // mdb-reader gives every value back as it was; mdbtools reads text as UCS-2 and shows
        // each character beyond U+FFFF as "?", so it is held to the others.
        const auto readerRows = oracle::mdbReaderRows(file, "words");
        const auto toolRows = oracle::mdbJsonRows(file, "words");
        ASSERT_EQ(readerRows.size(), words().size());
        ASSERT_EQ(toolRows.size(), words().size());
        for (size_t i = 0; i < words().size(); ++i) {
            const std::string& sent = words().at(size_t(readerRows[i]["id"].get<int>() - 1)).text;
            EXPECT_EQ(readerRows[i]["word"], sent);
            const std::string& also = words().at(size_t(toolRows[i]["id"].get<int>() - 1)).text;
            if (also.find('\xF0') == std::string::npos) {
                EXPECT_EQ(toolRows[i]["word"], also);
            }
        }
        EXPECT_EQ(oracle::mdbReaderRows(file, kChildTable).size(), words().size());
        // The foreign key became an enforced relationship: every row has its partner.
        const auto schema =
            nlohmann::json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
        ASSERT_EQ(schema["relationships"].size(), 1u);
        EXPECT_TRUE(schema["relationships"][0]["enforced"].get<bool>());
    }
}

// Northwind's products hold "ß" before punctuation in indexed columns; its copy in the Access
// 2010 order used to be refused.
TEST(TextKeysToAccess, NorthwindCopiesIntoEachAccdbVersion) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const fs::path dir = processTempDir("velunder-text-keys");
    fs::create_directories(dir);
    for (const std::string version : {"2007", "2016"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file = dir / ("nwind" + version + ".accdb");
        fs::remove(file);
        auto r = run(cli() + " copy-mdb " + shellQuote((corpus / "jet3/nwind.mdb").string()) + " " +
                     shellQuote(file.string()) + " --access-version " + version + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        auto checked = run(cli() + " check " + shellQuote(file.string()) + " 2>&1");
        EXPECT_EQ(checked.status, 0) << checked.out;
    }
}

}  // namespace
