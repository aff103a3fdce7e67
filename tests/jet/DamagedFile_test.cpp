// Damaged files never read as a smaller, good database: a page a table or the catalogue cannot
// read, or a row count the pages do not hold, is an error naming file, table and page; a page
// another engine gave back and left in a map is tolerated, and `check` reports it as a note.
// Each fixture is a copy of a corpus file damaged in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "DamageSites.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/ComplexColumns.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"
#include "jet/page/UsageMap.h"

using namespace velunder::jet;

namespace {

using Bytes8 = std::vector<uint8_t>;

Bytes8 readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads every row of `table`; the error text, or "" when all rows were read.
// What an error says to code: its kind, and the page it blames.
struct Blame {
    JetErrorKind kind = JetErrorKind::Other;
    std::optional<uint32_t> page;
};

std::string readAllError(const Bytes8& bytes, const std::string& table, size_t* rows = nullptr,
                         Blame* blame = nullptr) {
    try {
        Database db = Database::openBytes(bytes);
        RowCursor c = db.rows(table);
        std::vector<Value> row;
        size_t n = 0;
        while (c.next(row)) {
            ++n;
        }
        if (rows) {
            *rows = n;
        }
    } catch (const JetError& e) {
        if (blame) {
            *blame = {e.kind(), e.page()};
        }
        return e.what();
    }
    return "";
}

std::string openError(const Bytes8& bytes) {
    try {
        Database::openBytes(bytes);
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

// The bytes of the usage-map row `raw` refers to, inside `bytes`.
uint8_t* mapRow(Bytes8& bytes, const Format& f, uint32_t raw, size_t& length) {
    RowPointer at = RowPointer::fromRaw(raw);
    std::span<const uint8_t> page(bytes.data() + size_t{at.page} * f.pageSize, f.pageSize);
    RowSlot s = dataPageRow(f, page, at.page, at.row);
    length = s.length();
    return bytes.data() + size_t{at.page} * f.pageSize + s.start;
}

// Sets (or clears) the bit of `page` in the inline map `raw` refers to.
void setMapBit(Bytes8& bytes, const Format& f, uint32_t raw, uint32_t page, bool on = true) {
    size_t length = 0;
    uint8_t* row = mapRow(bytes, f, raw, length);
    ASSERT_EQ(row[0], kUsageMapInline);
    const uint32_t bit = page - le32(row + 1);
    ASSERT_LT(5 + bit / 8, length);
    if (on) {
        row[5 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    } else {
        row[5 + bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
    }
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return contains(t, part); });
}

}  // namespace

TEST(DamagedFile, TablePagesThatCannotBeReadAreErrorsNamingFileTableAndPage) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const Bytes8 good = readFile(corpus / "jet4/compIndexTestV2000.mdb");
    Database db = Database::openBytes(good);
    const Format& f = db.format();
    const TableDef t = db.tableDef("Table1");
    const std::vector<uint32_t> owned = readUsageMap(db.file(), f, t.ownedMap).pages;
    ASSERT_TRUE(std::find(owned.begin(), owned.end(), 18u) != owned.end());
    size_t rows = 0;
    ASSERT_EQ(readAllError(good, "Table1", &rows), "");
    ASSERT_EQ(rows, 512u);
    const uint32_t pages = db.file().pageCount();

    struct Case {
        const char* what;
        std::function<void(Bytes8&)> damage;
        std::vector<std::string> message;  // parts the error holds, after the file and table
        std::optional<uint32_t> page;      // the page the error blames
    } cases[] = {
        {"a data page zeroed",
         [&](Bytes8& b) { std::fill_n(b.begin() + 18 * f.pageSize, f.pageSize, 0); },
         {"page 18", "a page of zeros"},
         18},
        {"a data page handed to another table",
         [&](Bytes8& b) { put32(&b[18 * f.pageSize + 4], t.tdefPage + 1); },
         {"page 18", "a data page of the table defined at page " + std::to_string(t.tdefPage + 1)},
         18},
        {"a data page turned into an index page",
         [&](Bytes8& b) { b[18 * f.pageSize] = kPageTypeIndexLeaf; },
         {"page 18", "an index page"},
         18},
        {"the owned map names a page past the end",
         [&](Bytes8& b) { setMapBit(b, f, t.ownedMap, pages + 2); },
         {"page " + std::to_string(pages + 2), "past the end of the file"},
         pages + 2},
        {"the definition counts one row more than the pages hold",
         [&](Bytes8& b) { put32(&b[t.tdefPage * f.pageSize + f.tdef.rowCountAt], 513); },
         {"the definition counts 513 rows, its pages hold 512 rows"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes8 bad = good;
        c.damage(bad);
        Blame blame;
        const std::string error = readAllError(bad, "Table1", nullptr, &blame);
        EXPECT_EQ(error.rfind("<memory>: table 'Table1'", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(blame.kind, JetErrorKind::Damaged) << c.what;
        EXPECT_EQ(blame.page, c.page) << c.what;
        for (const auto& part : c.message) {
            EXPECT_TRUE(contains(error, part)) << c.what << ": " << error;
        }
        // The check reports the same damage instead of passing.
        CheckReport r = checkDatabase(Database::openBytes(bad));
        EXPECT_FALSE(r.consistent()) << c.what;
    }
}

// A count below the rows the pages hold is stale, as Access leaves it at times: every row is
// read, and the check notes it without calling the file damaged.
TEST(DamagedFile, StaleRowCountBelowTheRowsReadsEveryRow) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Bytes8 bytes = readFile(corpus / "jet4/compIndexTestV2000.mdb");
    const TableDef t = Database::openBytes(bytes).tableDef("Table1");
    size_t expected = 0;
    ASSERT_EQ(readAllError(bytes, "Table1", &expected), "");
    const Format& f = Database::openBytes(bytes).format();
    put32(&bytes[t.tdefPage * f.pageSize + f.tdef.rowCountAt], 0);
    size_t rows = 0;
    EXPECT_EQ(readAllError(bytes, "Table1", &rows), "");
    EXPECT_EQ(rows, expected);
    CheckReport r = checkDatabase(Database::openBytes(bytes));
    EXPECT_TRUE(r.consistent());
    EXPECT_FALSE(r.notes.empty());
}

TEST(DamagedFile, CatalogThatCannotBeReadFailsTheOpen) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const Bytes8 good = readFile(corpus / "jet4/testV2000.mdb");
    Database db = Database::openBytes(good);
    const Format& f = db.format();
    const TableDef sys = db.tableDef("MSysObjects");
    const std::vector<uint32_t> owned = readUsageMap(db.file(), f, sys.ownedMap).pages;
    ASSERT_FALSE(owned.empty());
    const uint32_t last = owned.back();
    const std::string page = "page " + std::to_string(last);

    struct Case {
        const char* what;
        std::function<void(Bytes8&)> damage;
        std::vector<std::string> message;
    } cases[] = {
        // Cut inside the page before the catalogue's last data page, as `head -c` leaves it.
        {"cut short inside a page",
         [&](Bytes8& b) { b.resize(size_t{last} * f.pageSize - 1); },
         {"past the end of the file", "cut short"}},
        {"cut short at a page boundary",
         [&](Bytes8& b) { b.resize(size_t{last} * f.pageSize); },
         {"page " + std::to_string(last), "past the end of the file"}},
        {"a catalogue page handed to a user table",
         [&](Bytes8& b) {
             put32(&b[size_t{last} * f.pageSize + 4], db.tableDef("Table1").tdefPage);
         },
         {page, "a data page of the table defined at page"}},
        {"a catalogue page zeroed",
         [&](Bytes8& b) { std::fill_n(b.begin() + size_t{last} * f.pageSize, f.pageSize, 0); },
         {page, "a page of zeros"}},
    };
    for (const Case& c : cases) {
        Bytes8 bad = good;
        c.damage(bad);
        const std::string error = openError(bad);
        EXPECT_EQ(error.rfind("<memory>: table 'MSysObjects'", 0), 0u) << c.what << ": " << error;
        for (const auto& part : c.message) {
            EXPECT_TRUE(contains(error, part)) << c.what << ": " << error;
        }
    }

    // A file whose last page is incomplete but unreferenced still opens; the check says it.
    Bytes8 longer = good;
    longer.resize(longer.size() + 100);
    CheckReport r = checkDatabase(Database::openBytes(longer));
    EXPECT_TRUE(anyContains(r.problems, "not a whole number of 4096-byte pages"))
        << (r.problems.empty() ? "" : r.problems.front());
}

TEST(DamagedFile, PagesGivenBackByAnotherEngineAreNotesAndPagesInUseAreProblems) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const Bytes8 good = readFile(corpus / "jet4/compIndexTestV2000.mdb");
    Database db = Database::openBytes(good);
    const Format& f = db.format();
    const TableDef t = db.tableDef("Table1");
    ASSERT_FALSE(t.realIndexes.empty());
    const uint32_t indexMap = t.realIndexes[0].usageMap;
    // Page 34 is one Access no longer uses: free in the global map.
    constexpr uint32_t kFreePage = 34;
    ASSERT_TRUE(FreePages(db.file(), f).isFree(kFreePage));

    // Given back as another engine does: the header wiped, the page left in the table's and in
    // an index's map. Nothing is lost: every row reads and the check passes with two notes.
    Bytes8 freed = good;
    std::fill_n(freed.begin() + kFreePage * f.pageSize, 4, 0);
    setMapBit(freed, f, t.ownedMap, kFreePage);
    setMapBit(freed, f, indexMap, kFreePage);
    size_t rows = 0;
    EXPECT_EQ(readAllError(freed, "Table1", &rows), "");
    EXPECT_EQ(rows, 512u);
    CheckReport r = checkDatabase(Database::openBytes(freed));
    EXPECT_TRUE(r.consistent()) << (r.problems.empty() ? "" : r.problems.front());
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_TRUE(contains(r.notes[0], "owned-pages map still lists page 34")) << r.notes[0];
    EXPECT_TRUE(contains(r.notes[1], "index 0: its map still lists page 34")) << r.notes[1];

    // The same wiped page while the global map says it is in use: its contents are lost.
    Bytes8 inUse = freed;
    setMapBit(inUse, f, kGlobalMapRef, kFreePage, false);
    EXPECT_TRUE(contains(readAllError(inUse, "Table1"), "page 34"));
    r = checkDatabase(Database::openBytes(inUse));
    EXPECT_TRUE(anyContains(r.problems, "owned-pages map claims page 34"));
    EXPECT_TRUE(anyContains(r.problems, "index 0: its map claims page 34"));

    // An index map that lists one of the table's data pages: a page in use by something else.
    Bytes8 shared = good;
    setMapBit(shared, f, indexMap, 18);
    r = checkDatabase(Database::openBytes(shared));
    EXPECT_TRUE(anyContains(r.problems, "index 0: its map claims page 18, which is a data page"))
        << (r.problems.empty() ? "" : r.problems.front());
}

// A table whose catalogue row says it is an Access document (a form): readers list no such
// table, so the check finds its definition, still in use, that no catalogue row leads to.
TEST(DamagedFile, TableDefinitionNoCatalogRowNamesIsAProblem) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Bytes8 bytes = readFile(corpus / "jet4/testV2000.mdb");
    const uint32_t tdef = Database::openBytes(bytes).tableDef("Table1").tdefPage;
    const size_t type = velunder::test::catalogFieldAt(bytes, "Table1", "Type");
    ASSERT_TRUE(checkDatabase(Database::openBytes(bytes)).consistent());
    bytes[type] = 0x00;
    bytes[type + 1] = 0x80;  // a form

    const Database db = Database::openBytes(bytes);
    EXPECT_EQ(db.findTable("Table1"), nullptr);
    const CheckReport r = checkDatabase(db);
    EXPECT_TRUE(anyContains(
        r.problems, "page " + std::to_string(tdef) + " holds the definition of a table of "))
        << (r.problems.empty() ? "" : r.problems.front());
    EXPECT_TRUE(anyContains(r.problems, "no catalogue row names"));
    // Access's own objects are named as not read, a row turned into one among them.
    EXPECT_TRUE(anyContains(r.notes,
                            "Access objects, which copies keep only into files of the same "
                            "format: 1 form"));
}

// One byte of a complex column's definition gives it another column's id: its values would be
// that column's (version history shown as multi-value data). Reading and the check refuse it.
TEST(DamagedFile, ComplexColumnWithAnotherColumnsIdIsRefused) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Bytes8 bytes = readFile(corpus / "ace/complexDataTestV2007.accdb");
    const std::string multi = "multi-value-data";
    const size_t at = velunder::test::complexIdAt(bytes, "Table1", multi);
    {
        const Database db = Database::openBytes(bytes);
        const TableDef t = db.tableDef("Table1");
        ASSERT_EQ(t.column(multi)->complexTypeId, 3u);
        EXPECT_NO_THROW(readComplexValues(db, t, *t.column(multi)));
        ASSERT_TRUE(checkDatabase(db).consistent());
    }
    put32(&bytes[at], 2);  // the version history's id

    const Database db = Database::openBytes(bytes);
    const TableDef t = db.tableDef("Table1");
    std::string error;
    try {
        readComplexValues(db, t, *t.column(multi));
    } catch (const JetError& e) {
        error = e.what();
    }
    const std::string claim = "complex id 2 belongs to column 'VersionHistory_";
    EXPECT_TRUE(contains(error, "table 'Table1', column 'multi-value-data': its " + claim))
        << error;
    const CheckReport r = checkDatabase(db);
    EXPECT_TRUE(anyContains(r.problems, "column 'multi-value-data': its " + claim))
        << (r.problems.empty() ? "" : r.problems.front());
}
