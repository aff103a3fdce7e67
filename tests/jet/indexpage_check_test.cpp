// The index check on trees built in memory: a correct index passes; each kind of fault is
// reported, naming the index and the place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jet/check/IndexCheck.h"
#include "jet/format/JetError.h"
#include "jet/sort/SortKeyBuffer.h"

namespace velunder::jet {
namespace {

constexpr uint32_t kTdef = 2;
constexpr uint32_t kRoot = 3;

struct Fixture {
    TableDef table;
    std::vector<std::vector<Value>> rows;
    std::vector<IndexRowRef> where;
    std::vector<uint8_t> file;  // Jet 3 pages
    uint32_t pages = 4;

    Fixture(size_t n, bool unique) {
        table.name = "People";
        table.tdefPage = kTdef;
        ColumnDef id;
        id.name = "Id";
        id.typeCode = static_cast<uint8_t>(ColumnType::Long);
        id.type = ColumnType::Long;
        id.number = 0;
        ColumnDef name;
        name.name = "Name";
        name.typeCode = static_cast<uint8_t>(ColumnType::Text);
        name.type = ColumnType::Text;
        name.number = 1;
        table.columns = {id, name};
        RealIndex real;
        real.columns = {{1, "Name", true}};
        real.rootPage = kRoot;
        real.flags = unique ? kIndexUnique : 0;
        table.realIndexes = {real};
        IndexDef def;
        def.name = "ByName";
        def.realIndex = 0;
        def.flags = real.flags;
        def.columns = real.columns;
        table.indexes = {def};
        for (size_t i = 0; i < n; ++i) {
            rows.push_back({int32_t(i), std::string("name ") + std::to_string(i * 7 % n)});
            where.push_back({static_cast<uint32_t>(100 + i / 20), static_cast<uint8_t>(i % 20)});
        }
    }

    // Builds the index from `entries` (sorted here) into the file image.
    void build(std::vector<std::pair<Bytes, IndexRowRef>> entries) {
        const auto& layout = kJet3Format;
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return compareIndexEntries(a.first, a.second, b.first, b.second) < 0;
        });
        file.assign(200 * layout.pageSize, 0);
        pages = 4;
        IndexTreeBuilder b(
            layout, kTdef, kRoot, [&] { return pages++; },
            [&](uint32_t n, std::span<const uint8_t> img) {
                std::copy(img.begin(), img.end(), file.begin() + n * layout.pageSize);
            });
        for (const auto& [k, r] : entries) {
            b.add(k, r);
        }
        b.finish();
    }

    std::vector<std::pair<Bytes, IndexRowRef>> correctEntries() const {
        std::vector<std::pair<Bytes, IndexRowRef>> out;
        const std::vector<KeyColumn> cols{{ColumnType::Text, true, "Name", {}}};
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::vector<Value> v{rows[i][1]};
            out.emplace_back(makeIndexKey(cols, v, TextSortOrder::General97), where[i]);
        }
        return out;
    }

    IndexCheckResult checkWithin(KeyMemoryBudget* budget) const {
        PageFile pf = PageFile::fromBytes(file);
        pf.setPageSize(2048);
        Header header;
        header.version = JetVersion::Jet3;
        header.codePage = 1252;
        header.sortOrder = 1033;
        TableIndexChecker c(pf, table, header, budget);
        for (size_t i = 0; i < rows.size(); ++i) {
            c.addRow(where[i], rows[i]);
        }
        return c.finish();
    }

    // Checked with every key in memory and again with the keys through runs on disk (a budget
    // of a few kilobytes): the findings must not depend on where the keys were.
    IndexCheckResult check() const {
        const IndexCheckResult inMemory = checkWithin(nullptr);
        KeyMemoryBudget tiny(4096, std::filesystem::path(::testing::TempDir()) / "check");
        const IndexCheckResult spilled = checkWithin(&tiny);
        EXPECT_EQ(inMemory.problems, spilled.problems);
        EXPECT_EQ(inMemory.keysMatched, spilled.keysMatched);
        EXPECT_EQ(inMemory.entriesChecked, spilled.entriesChecked);
        return inMemory;
    }
};

std::string joined(const IndexCheckResult& r) {
    std::string s;
    for (const auto& p : r.problems) {
        s += p + "\n";
    }
    return s;
}

TEST(IndexCheck, KeysBeyondTheBudgetGoToScratchFiles) {
    // Proof that the small budget above sends keys to disk: with its scratch folder missing,
    // the check stops and names it.
    Fixture f(300, true);
    f.build(f.correctEntries());
    const auto missing = std::filesystem::path(::testing::TempDir()) / "no-such-folder" / "check";
    KeyMemoryBudget tiny(4096, missing);
    try {
        f.checkWithin(&tiny);
        FAIL() << "the check ran without its scratch folder";
    } catch (const JetError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

TEST(IndexCheck, CorrectIndexPasses) {
    Fixture f(500, true);  // several leaves under a root node
    f.build(f.correctEntries());
    const IndexCheckResult r = f.check();
    EXPECT_TRUE(r.problems.empty()) << joined(r);
    EXPECT_EQ(r.keysMatched, 500u);
    EXPECT_EQ(r.entriesChecked, 500u);
}

TEST(IndexCheck, ReportsEachKindOfFault) {
    struct Case {
        const char* what;
        std::function<void(Fixture&, std::vector<std::pair<Bytes, IndexRowRef>>&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"missing entry", [](Fixture&, auto& e) { e.erase(e.begin() + 17); }, "no entry for"},
        {"entry without row",
         [](Fixture&, auto& e) {
             e.push_back({e[0].first, {150, 1}});
         },
         "holds no row"},
        {"wrong key", [](Fixture&, auto& e) { e[3].first.back() ^= 0x01; }, "expected"},
        {"duplicate in unique index",
         [](Fixture& f, auto& e) {
             f.rows[5][1] = f.rows[6][1];
             e = f.correctEntries();
         },
         "twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(300, true);
        auto entries = f.correctEntries();
        c.spoil(f, entries);
        f.build(entries);
        const IndexCheckResult r = f.check();
        ASSERT_FALSE(r.problems.empty());
        EXPECT_NE(joined(r).find(c.expected), std::string::npos) << joined(r);
        EXPECT_NE(joined(r).find("table \"People\", index ByName"), std::string::npos);
    }
}

TEST(IndexCheck, SurvivesBrokenTrees) {
    Fixture f(500, false);
    f.build(f.correctEntries());
    const size_t ps = 2048;
    // Root node's first child pointer aimed back at the root: a cycle.
    Fixture cyc = f;
    const size_t firstEntry = kRoot * ps + 248;
    ASSERT_EQ(cyc.file[kRoot * ps], 0x03);
    // The child page number is the last 4 bytes of the first node entry; find its end.
    size_t end = 0;
    for (size_t bit = 1; bit < 226 * 8; ++bit) {
        if ((cyc.file[kRoot * ps + 22 + bit / 8] >> (bit % 8)) & 1) {
            end = bit;
            break;
        }
    }
    ASSERT_GT(end, 8u);
    cyc.file[firstEntry + end - 1] = kRoot;
    cyc.file[firstEntry + end - 2] = 0;
    EXPECT_NE(joined(cyc.check()).find("reached twice"), std::string::npos);

    // Root page overwritten with a data page.
    Fixture bad = f;
    bad.file[kRoot * ps] = 0x01;
    EXPECT_NE(joined(bad.check()).find("not an index page"), std::string::npos);

    // A child beyond the end of the file.
    Fixture out = f;
    out.file[firstEntry + end - 3] = 0x7F;
    EXPECT_NE(joined(out.check()).find("outside the file"), std::string::npos);
}

}  // namespace
}  // namespace velunder::jet
