// Usage maps of the reference kind (a list of bitmap pages) wherever Access may write them: the
// global map and the maps of tables, indexes and long-value columns. Access turns an inline map
// into a reference map without clearing the rest of its row, so the slots past the file's last
// window hold bytes of the old bitmap; they name no page. Each fixture is a corpus file whose
// inline maps are rewritten in memory into the reference kind, as Access leaves them.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/page/DataPage.h"
#include "jet/page/UsageMap.h"

using namespace velunder::jet;
namespace fs = std::filesystem;

namespace {

using Bytes8 = std::vector<uint8_t>;

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Rewrites the inline map `raw` refers to into the reference kind: one bitmap page, appended to
// the file, holds its pages (all in the first window here), and the row's first slot names it.
// The rest of the row keeps the old bitmap's bytes, as Access leaves it, unless `clearRest`.
// In the global map a set bit is a free page: the new page is in use, every page after it free.
void makeReferenceMap(Bytes8& bytes, uint32_t raw, bool clearRest) {
    const Database db = Database::openBytes(bytes);
    const Format& f = db.format();
    const UsageMap inlineMap = readUsageMap(db.file(), f, raw);
    ASSERT_EQ(inlineMap.kind, kUsageMapInline);
    const uint32_t bitmapPage = db.file().pageCount();
    const uint32_t window = f.usageMap.pagesPerMapPage;
    Bytes8 page(f.pageSize, 0);
    page[0] = kPageTypeUsageBitmap;
    page[1] = 0x01;
    auto set = [&](uint32_t p) { page[4 + p / 8] |= static_cast<uint8_t>(1u << (p % 8)); };
    for (uint32_t p : inlineMap.pages) {
        set(p);
    }
    if (raw == kGlobalMapRef) {
        for (uint32_t p = bitmapPage + 1; p < window; ++p) {
            set(p);
        }
    }
    bytes.insert(bytes.end(), page.begin(), page.end());

    const RowPointer at = RowPointer::fromRaw(raw);
    std::span<const uint8_t> holder(bytes.data() + size_t{at.page} * f.pageSize, f.pageSize);
    const RowSlot slot = dataPageRow(f, holder, at.page, at.row);
    uint8_t* row = bytes.data() + size_t{at.page} * f.pageSize + slot.start;
    row[0] = kUsageMapReference;
    put32(row + 1, bitmapPage);
    if (clearRest) {
        std::fill(row + 5, row + slot.length(), 0);
    }
}

// Every map of every user table: owned pages, indexes, long-value columns.
std::vector<uint32_t> tableMaps(const Bytes8& bytes) {
    const Database db = Database::openBytes(bytes);
    std::vector<uint32_t> maps;
    for (const auto& name : db.tableNames()) {
        const TableDef t = db.tableDef(name);
        maps.push_back(t.ownedMap);
        for (const auto& ri : t.realIndexes) {
            maps.push_back(ri.usageMap);
        }
        for (const auto& c : t.columns) {
            if (c.isLongValue() && c.lvOwnedMap != 0) {
                maps.push_back(c.lvOwnedMap);
            }
        }
    }
    // One map may serve several owners; each is rewritten once.
    std::set<uint32_t> distinct(maps.begin(), maps.end());
    return {distinct.begin(), distinct.end()};
}

// Every row of every user table, as our reader reads them.
std::vector<std::vector<Value>> allRows(const Bytes8& bytes) {
    const Database db = Database::openBytes(bytes);
    std::vector<std::vector<Value>> rows;
    for (const auto& name : db.tableNames()) {
        RowCursor c = db.rows(name);
        std::vector<Value> row;
        while (c.next(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::string firstProblem(const CheckReport& r) {
    return r.problems.empty() ? "" : r.problems.front();
}

struct Rewrite {
    const char* what;
    bool global;     // the global map, else every table's maps
    bool clearRest;  // the slots past the file cleared (the other readers read every slot)
};

}  // namespace

TEST(UsageMapKinds, ReferenceMapsReadAndCheckAsTheInlineOnesTheyReplace) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const fs::path source = corpus / "jet4/testV2000.mdb";
    const Bytes8 original = velunder::test::readFile(source);
    const auto rows = allRows(original);
    const CheckReport before = checkDatabase(Database::openBytes(original));
    ASSERT_TRUE(before.consistent()) << firstProblem(before);
    const std::set<uint32_t> freeBefore = [&] {
        const Database db = Database::openBytes(original);
        const auto pages = readUsageMap(db.file(), db.format(), kGlobalMapRef).pages;
        return std::set<uint32_t>(pages.begin(), pages.end());
    }();
    const bool oracle = velunder::test::oracle::oracleInstalled();
    const std::string oracleRows =
        oracle ? velunder::test::oracle::mdbReaderAllTables(source) : std::string();

    for (const Rewrite& w : {Rewrite{"global map, as Access leaves it", true, false},
                             Rewrite{"table maps, as Access would leave them", false, false},
                             Rewrite{"table maps, slots past the file cleared", false, true}}) {
        SCOPED_TRACE(w.what);
        Bytes8 bytes = original;
        for (uint32_t raw : w.global ? std::vector<uint32_t>{kGlobalMapRef} : tableMaps(bytes)) {
            makeReferenceMap(bytes, raw, w.clearRest);
        }
        ASSERT_GT(bytes.size(), original.size());

        const Database db = Database::openBytes(bytes);
        if (w.global) {
            // Every page of the old file is free or in use as before; the bitmap page is in use.
            const UsageMap global = readUsageMap(db.file(), db.format(), kGlobalMapRef);
            EXPECT_EQ(global.kind, kUsageMapReference);
            EXPECT_EQ(std::set<uint32_t>(global.pages.begin(), global.pages.end()), freeBefore);
        }
        EXPECT_EQ(allRows(bytes), rows);
        const CheckReport r = checkDatabase(db);
        EXPECT_TRUE(r.consistent()) << firstProblem(r);
        EXPECT_EQ(r.rows, before.rows);

        // The other readers read the fixture as the original: it says what the inline maps said.
        // They read every slot of a table's map, so only files without leftovers there.
        if (oracle && (w.global || w.clearRest)) {
            const fs::path file = velunder::test::freshTempPath("velunder-usage-maps", "ref.mdb");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            EXPECT_EQ(velunder::test::oracle::mdbReaderAllTables(file), oracleRows);
            for (const auto& name : db.tableNames()) {
                EXPECT_EQ(velunder::test::oracle::mdbJsonRows(file, name),
                          velunder::test::oracle::mdbJsonRows(source, name))
                    << name;
            }
            fs::remove(file);
        }
    }
}
