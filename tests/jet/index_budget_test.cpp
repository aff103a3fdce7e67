// Index keys kept within a memory budget: with a budget small enough that every index sends
// sorted runs of keys to scratch files, the file written is the same byte for byte as with all
// keys in memory; a unique index still refuses a key whose twin went to disk long before, as
// the row comes; and no scratch file outlives the writer.

#include <gtest/gtest.h>

#include "TestEnv.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "JetDesign.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"
#include "jet/sort/IndexKeys.h"
#include "jet/sort/KeyRunFile.h"
#include "jet/sort/SortedKeys.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;

using velunder::test::designColumn;

namespace {

constexpr size_t kTinyBudget = size_t{256} << 10;  // a few thousand keys an index
constexpr int kRows = 30000;

std::filesystem::path tempDir(const std::string& name) {
    auto dir = velunder::test::freshTempPath("velunder-jet-budget", name);
    std::filesystem::create_directories(dir);
    return dir;
}

// Id: primary key; Code: unique text; Label: plain index with repeats and nulls. Child.Code
// names Main.Code through a relationship that some child rows break.
TableDesign mainTable() {
    TableDesign t;
    t.name = "Main";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Code", ColumnType::Text, 30),
                 designColumn("Label", ColumnType::Text, 100)};
    t.indexes = {IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true},
                 IndexDesign{"CodeKey", {{"Code", true}}, false, true, false, false},
                 IndexDesign{"LabelIndex", {{"Label", false}}, false, false, false, false}};
    return t;
}

TableDesign childTable() {
    TableDesign t;
    t.name = "Child";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Code", ColumnType::Text, 30)};
    t.indexes = {IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true}};
    return t;
}

// Codes in no order, all distinct; numbers shuffled the same way for tables keyed out of order.
std::vector<int32_t> shuffledNumbers(int count, unsigned seed) {
    std::vector<int32_t> n(count);
    for (int i = 0; i < count; ++i) {
        n[i] = i + 1;
    }
    std::shuffle(n.begin(), n.end(), std::mt19937(seed));
    return n;
}

std::string code(int32_t n) {
    return "K" + std::to_string((n * 7919) % 1000) + "-" + std::to_string(n);
}

std::vector<Value> mainRow(int32_t id, int32_t n) {
    Value label = n % 7 == 0 ? Value(Null{}) : Value("Label " + std::to_string(n % 1000));
    return {id, code(n), label};
}

std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t scratchFilesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        n += e.path().filename().string().find(".keys.") != std::string::npos ? 1 : 0;
    }
    return n;
}

WriterOptions options(size_t budget) {
    WriterOptions o;
    o.indexMemory = budget;
    o.clock = [] { return 45000.5; };  // one clock for both files
    return o;
}

struct Written {
    std::vector<RelationshipOutcome> relationships;
    size_t scratchFilesWhileWriting = 0;
};

// Main keyed in ascending or shuffled order, then Child with one orphan in every hundred rows.
Written writeFile(const std::filesystem::path& path, JetVersion version, size_t budget,
                  bool ascendingIds) {
    DatabaseWriter w(path, version, options(budget));
    const size_t main = w.createTable(mainTable());
    const size_t child = w.createTable(childTable());
    w.addRelationship(RelationshipDesign{"MainChild", "Child", {"Code"}, "Main", {"Code"}, 0});
    const auto ids = shuffledNumbers(kRows, 1);
    const auto codes = shuffledNumbers(kRows, 2);
    for (int i = 0; i < kRows; ++i) {
        w.appendRow(main, mainRow(ascendingIds ? i + 1 : ids[i], codes[i]));
    }
    for (int i = 0; i < kRows / 2; ++i) {
        w.appendRow(child, std::vector<Value>{i + 1, i % 100 == 0 ? "none" : code(codes[i * 2])});
    }
    Written out;
    out.scratchFilesWhileWriting = scratchFilesIn(path.parent_path());
    w.close();
    out.relationships = w.relationships();
    return out;
}

void expectConsistent(const std::filesystem::path& path) {
    CheckReport report = checkDatabase(Database::open(path.string()));
    for (const auto& p : report.problems) {
        ADD_FAILURE() << path << ": " << p;
    }
}

// Four key bytes for each number, distinct and in no order.
Bytes scatteredKey(uint32_t i) {
    const uint32_t v = i * 2654435761u;
    return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// How many entries come out, each key above the one before.
uint32_t countInStrictOrder(SortedKeys sorted) {
    uint32_t count = 0;
    Bytes previous;
    while (sorted.next()) {
        const Bytes key(sorted.key().begin(), sorted.key().end());
        EXPECT_TRUE(count == 0 || previous < key) << count;
        previous = key;
        ++count;
    }
    return count;
}

class IndexBudget : public ::testing::TestWithParam<JetVersion> {
  protected:
    std::string suffix() const { return GetParam() == JetVersion::Jet4 ? "4" : "3"; }
};

}  // namespace

TEST_P(IndexBudget, SpilledKeysGiveTheSameFileByteForByte) {
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ids ascending" : "ids shuffled");
        const auto dir = tempDir("same" + suffix() + (ascending ? "a" : "s"));
        const Written inMemory =
            writeFile(dir / "memory.mdb", GetParam(), size_t{1} << 30, ascending);
        const Written spilled = writeFile(dir / "spilled.mdb", GetParam(), kTinyBudget, ascending);

        EXPECT_EQ(inMemory.scratchFilesWhileWriting, 0u);
        EXPECT_GT(spilled.scratchFilesWhileWriting, 0u) << "the tiny budget sent no keys to disk";
        EXPECT_EQ(scratchFilesIn(dir), 0u) << "a scratch file outlived the writer";
        const std::string a = bytesOf(dir / "memory.mdb");
        const std::string b = bytesOf(dir / "spilled.mdb");
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "the files differ";
        ASSERT_EQ(spilled.relationships.size(), 1u);
        EXPECT_FALSE(spilled.relationships[0].enforced);
        EXPECT_EQ(spilled.relationships[0].orphanRows, uint64_t(kRows / 2 / 100));
        EXPECT_EQ(inMemory.relationships[0].orphanRows, spilled.relationships[0].orphanRows);
        expectConsistent(dir / "spilled.mdb");
    }
}

// The twin of a repeated key was written to disk thousands of rows before: the row is still
// refused as it comes, naming index and value, and the rows before and after it stay.
TEST_P(IndexBudget, RepeatedKeyFarFromItsTwinIsRefused) {
    const auto dir = tempDir("repeat" + suffix());
    const auto path = dir / "repeat.mdb";
    const auto codes = shuffledNumbers(kRows, 3);
    {
        DatabaseWriter w(path, GetParam(), options(kTinyBudget));
        const size_t main = w.createTable(mainTable());
        for (int i = 0; i < kRows; ++i) {
            w.appendRow(main, mainRow(i + 1, codes[i]));
        }
        EXPECT_GT(scratchFilesIn(dir), 0u);
        struct Case {
            const char* what;
            std::vector<Value> row;
            std::string index;
            std::string value;
        };
        const std::vector<Case> cases = {
            {"code of row 10", mainRow(kRows + 1, codes[9]), "'CodeKey'",
             "'" + code(codes[9]) + "'"},
            // Ids so far ascended: this one ends that, and the check goes to the runs.
            {"id of row 10", mainRow(10, kRows + 5), "'PrimaryKey'", "10"},
            {"code of row 29990", mainRow(kRows + 2, codes[kRows - 10]), "'CodeKey'",
             "'" + code(codes[kRows - 10]) + "'"},
        };
        for (const auto& c : cases) {
            try {
                w.appendRow(main, c.row);
                ADD_FAILURE() << c.what << ": the row was accepted";
            } catch (const JetError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("index " + c.index), std::string::npos) << message;
                EXPECT_NE(message.find(c.value), std::string::npos) << message;
                EXPECT_NE(message.find("the row was not added"), std::string::npos) << message;
            }
        }
        // New keys, out of order now, are still taken; a key given once after that is refused.
        w.appendRow(main, mainRow(kRows + 3, kRows + 3));
        w.appendRow(main, mainRow(kRows + 2, kRows + 4));
        EXPECT_THROW(w.appendRow(main, mainRow(kRows + 6, kRows + 4)), JetError);
        w.close();
    }
    EXPECT_EQ(scratchFilesIn(dir), 0u);
    expectConsistent(path);
    Database db = Database::open(path.string());
    EXPECT_EQ(db.tableDef("Main").rowCount, uint32_t(kRows + 2));
}

INSTANTIATE_TEST_SUITE_P(Jet, IndexBudget, ::testing::Values(JetVersion::Jet4, JetVersion::Jet3),
                         [](const auto& info) {
                             return info.param == JetVersion::Jet4 ? "Jet4" : "Jet3";
                         });

// A file given up takes its scratch files with it.
TEST(IndexBudgetFiles, DiscardRemovesScratchFiles) {
    const auto dir = tempDir("discard");
    DatabaseWriter w(dir / "dropped.mdb", JetVersion::Jet4, options(kTinyBudget));
    const size_t main = w.createTable(mainTable());
    const auto codes = shuffledNumbers(kRows / 3, 4);
    for (int i = 0; i < kRows / 3; ++i) {
        w.appendRow(main, mainRow(i + 1, codes[i]));
    }
    EXPECT_GT(scratchFilesIn(dir), 0u);
    w.discard();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(IndexBudgetFiles, BudgetFromTheEnvironment) {
    const auto dir = tempDir("environment");
    ::setenv("VELUNDER_INDEX_MEMORY_MB", "64x", 1);
    try {
        DatabaseWriter w(dir / "bad.mdb", JetVersion::Jet4);
        ADD_FAILURE() << "a budget of '64x' was taken";
    } catch (const JetError& e) {
        EXPECT_NE(std::string(e.what()).find("VELUNDER_INDEX_MEMORY_MB"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("'64x'"), std::string::npos) << e.what();
    }
    ::setenv("VELUNDER_INDEX_MEMORY_MB", "1", 1);
    {
        DatabaseWriter w(dir / "small.mdb", JetVersion::Jet4);
        const size_t main = w.createTable(mainTable());
        const auto codes = shuffledNumbers(kRows, 5);
        bool spilled = false;
        for (int i = 0; i < kRows; ++i) {
            w.appendRow(main, mainRow(i + 1, codes[i]));
            spilled = spilled || (i % 1000 == 0 && scratchFilesIn(dir) > 0);
        }
        EXPECT_TRUE(spilled) << "a 1 MB budget kept 30,000 keys of three indexes in memory";
        w.close();
    }
    ::unsetenv("VELUNDER_INDEX_MEMORY_MB");
    expectConsistent(dir / "small.mdb");
}

// A run that cannot be written (its folder is gone) fails the row that waits for it and loses no
// key: they are back in memory, still refuse their twins, and more may follow, all in order.
TEST(IndexBudgetFiles, RunThatCannotBeWrittenKeepsItsKeys) {
    KeyMemoryBudget budget(size_t{64} << 10, tempDir("gone") / "missing" / "keys.mdb");
    IndexKeys keys(true, &budget);
    uint32_t added = 0;
    std::optional<std::string> failure;
    for (; added < 100000 && !failure; ++added) {
        try {
            budget.settle();
        } catch (const std::exception& e) {
            failure = e.what();
            break;
        }
        const Bytes key = scatteredKey(added);
        ASSERT_TRUE(keys.accepts(key, false)) << added;
        ASSERT_TRUE(keys.add(key, IndexRowRef{100 + added / 100, uint8_t(added % 100)}, false));
    }
    ASSERT_TRUE(failure) << "no run failed";
    EXPECT_NE(failure->find("missing"), std::string::npos) << *failure;
    EXPECT_EQ(keys.size(), added);
    EXPECT_FALSE(keys.accepts(scatteredKey(0), false));
    EXPECT_FALSE(keys.accepts(scatteredKey(added - 1), false));
    ASSERT_TRUE(keys.add(scatteredKey(added), IndexRowRef{5000, 0}, false));

    EXPECT_EQ(countInStrictOrder(keys.sorted()), added + 1);
}

// Keys in no order far beyond a tiny budget: hundreds of runs would be written, yet the runs are
// merged as they come, so there are never many to search or to merge at the end, and the disk
// space of the runs merged away is given back. Every key is still found, and the end is in
// order.
TEST(IndexBudgetFiles, ManyRunsAreMergedIntoFew) {
    const auto dir = tempDir("merged");
    KeyMemoryBudget budget(kTinyBudget, dir / "keys.mdb");
    IndexKeys keys(true, &budget);
    constexpr uint32_t kKeys = 150000;
    size_t mostRuns = 0;
    for (uint32_t i = 0; i < kKeys; ++i) {
        budget.settle();
        const Bytes key = scatteredKey(i);
        ASSERT_TRUE(keys.accepts(key, false)) << i;
        ASSERT_TRUE(keys.add(key, IndexRowRef{100 + i / 100, uint8_t(i % 100)}, false));
        mostRuns = std::max(mostRuns, keys.runCount());
    }
    keys.waitForRun();
    EXPECT_GT(keys.runCount(), 1u);
    EXPECT_LE(mostRuns, 2 * KeyRunFile::kRunsBeforeMerging);
    for (uint32_t i = 0; i < kKeys; i += 997) {
        EXPECT_FALSE(keys.accepts(scatteredKey(i), false)) << i;
    }
    EXPECT_TRUE(keys.accepts(scatteredKey(kKeys), false));

    // The scratch file holds about the runs still in use (10 bytes an entry), not every run ever
    // written: the file system is given back the space of the runs merged away.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        const uint64_t live = uint64_t{kKeys} * 10;
        EXPECT_LT(uint64_t(st.st_blocks) * 512, 2 * live + (size_t{1} << 20))
            << e.path() << " size " << st.st_size;
    }

    EXPECT_EQ(countInStrictOrder(keys.sorted()), kKeys);
}

TEST(IndexBudgetFiles, RunsThatFollowOneAnotherAreJoinedNotRewritten) {
    // Ascending keys (an autonumber, say): every run begins after the one before ends, so runs
    // are joined where they lie. Each entry is written to the scratch file once, and the joined
    // runs still answer searches once a key comes out of order.
    const auto dir = tempDir("joined");
    KeyMemoryBudget budget(kTinyBudget, dir / "keys.mdb");
    IndexKeys keys(true, &budget);
    constexpr uint32_t kKeys = 150000;
    const auto key = [](uint32_t i) {
        return Bytes{uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    };
    size_t mostRuns = 0;
    for (uint32_t i = 0; i < kKeys; ++i) {
        budget.settle();
        ASSERT_TRUE(keys.accepts(key(i), false)) << i;
        ASSERT_TRUE(keys.add(key(i), IndexRowRef{100 + i / 100, uint8_t(i % 100)}, false));
        mostRuns = std::max(mostRuns, keys.runCount());
    }
    keys.waitForRun();
    EXPECT_GT(keys.runCount(), 0u);
    EXPECT_LE(mostRuns, 2 * KeyRunFile::kRunsBeforeMerging);
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_LE(uint64_t(st.st_size), uint64_t{kKeys} * 10) << e.path();  // 10 bytes an entry
    }
    for (uint32_t i = 0; i < kKeys; i += 997) {
        EXPECT_FALSE(keys.accepts(key(i), false)) << i;
    }
    EXPECT_FALSE(keys.accepts(key(kKeys - 1), false));
    EXPECT_TRUE(keys.accepts(key(kKeys), false));
    EXPECT_EQ(countInStrictOrder(keys.sorted()), kKeys);
}
