// Every reading command on a damaged file, as a user meets it: exit status 1 and a message that
// names the file, the table and the page, never a smaller database passed off as the whole one.
// The fixtures are corpus files damaged as the bug reports describe, in a temporary folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CliRun.h"
#include "DamageSites.h"
#include "TestEnv.h"
#include "jet/database/Database.h"
#include "jet/page/UsageMap.h"

using namespace velunder::test;
namespace fs = std::filesystem;

using velunder::test::readFile;

namespace {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "velunder-damaged-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void writeFile(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The last data page of the catalogue (MSysObjects) of a file.
uint32_t lastCatalogPage(const std::vector<uint8_t>& bytes) {
    using namespace velunder::jet;
    Database db = Database::openBytes(bytes);
    return readUsageMap(db.file(), db.format(), db.tableDef("MSysObjects").ownedMap).pages.back();
}

struct Damaged {
    std::string what;
    fs::path file;
    std::string table;               // a user table of the file
    std::vector<std::string> names;  // what the message must name besides the file
    bool catalog;                    // the catalogue itself is damaged: every command fails
};

}  // namespace

TEST(DamagedFiles, EveryReadingCommandFailsNamingFileTableAndPage) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    TempDir dir;
    std::vector<Damaged> cases;

    // A zeroed data page of a table: export used to print the rows of the other pages.
    auto zeroed = readFile(corpus / "jet4/compIndexTestV2000.mdb");
    std::fill_n(zeroed.begin() + 18 * 4096, 4096, 0);
    writeFile(dir.path() / "zeroed-page.mdb", zeroed);
    cases.push_back({"zeroed data page",
                     dir.path() / "zeroed-page.mdb",
                     "Table1",
                     {"'Table1'", "page 18"},
                     false});

    // Cut short after the catalogue pages (head -c 61439): used to read as a file of no tables.
    auto cut = readFile(corpus / "jet4/testV2000.mdb");
    cut.resize(61439);
    writeFile(dir.path() / "cut.mdb", cut);
    cases.push_back({"cut short",
                     dir.path() / "cut.mdb",
                     "Table1",
                     {"'MSysObjects'", "page 14", "past the end"},
                     true});

    // The catalogue's data page given another owner, or zeroed.
    const auto good = readFile(corpus / "jet4/testV2000.mdb");
    const uint32_t cat = lastCatalogPage(good);
    auto owner = good;
    owner[size_t{cat} * 4096 + 4] ^= 0x40;
    writeFile(dir.path() / "catalogue-owner.mdb", owner);
    const std::vector<std::string> catPage = {"table 'MSysObjects', page " + std::to_string(cat)};
    cases.push_back(
        {"catalogue owner", dir.path() / "catalogue-owner.mdb", "Table1", catPage, true});
    auto catZero = good;
    std::fill_n(catZero.begin() + size_t{cat} * 4096, 4096, 0);
    writeFile(dir.path() / "catalogue-zeroed.mdb", catZero);
    cases.push_back(
        {"catalogue zeroed", dir.path() / "catalogue-zeroed.mdb", "Table1", catPage, true});

    // One byte of a table's catalogue row: a type no Access object has. The table used to
    // vanish from every command, which then passed.
    auto unknownType = good;
    unknownType[catalogFieldAt(good, "Table1", "Type")] = 65;
    writeFile(dir.path() / "catalogue-type.mdb", unknownType);
    cases.push_back({"catalogue row of an unknown type",
                     dir.path() / "catalogue-type.mdb",
                     "Table2",
                     {"catalogue (MSysObjects) row at page", "object 'Table1'", "has type 65"},
                     true});

    for (const Damaged& d : cases) {
        const std::string f = shellQuote(d.file.string());
        std::vector<std::string> commands = {
            "export " + f + " " + d.table,
            "check " + f,
            "copy-mdb " + f + " " + shellQuote((dir.path() / "copy.mdb").string()),
        };
        if (d.catalog) {
            // Commands that read no rows still read the catalogue.
            commands.push_back("tables " + f);
            commands.push_back("schema " + f);
            commands.push_back("to-mysql --script-only --port 1 --database x --file " + f);
        }
        for (const auto& command : commands) {
            RunResult r = cliRun(command);
            EXPECT_EQ(r.status, 1) << d.what << ": " << command << "\n" << r.out;
            EXPECT_NE(r.out.find(d.file.string()), std::string::npos)
                << d.what << ": " << command << "\n"
                << r.out;
            for (const auto& part : d.names) {
                EXPECT_NE(r.out.find(part), std::string::npos) << d.what << ": " << command << "\n"
                                                               << r.out;
            }
            EXPECT_FALSE(fs::exists(dir.path() / "copy.mdb")) << d.what << ": " << command;
        }
    }
}

TEST(DamagedFiles, CheckCallsAPageGivenBackByAnotherEngineANote) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    TempDir dir;
    auto bytes = readFile(corpus / "jet4/compIndexTestV2000.mdb");
    velunder::jet::Database db = velunder::jet::Database::openBytes(bytes);
    const velunder::jet::TableDef t = db.tableDef("Table1");
    // Page 34 is free in the global map; wipe its header and leave it in an index's map, as an
    // engine that frees an index page does.
    ASSERT_TRUE(velunder::jet::FreePages(db.file(), db.format()).isFree(34));
    std::fill_n(bytes.begin() + 34 * 4096, 4, 0);
    const velunder::jet::RowPointer map =
        velunder::jet::RowPointer::fromRaw(t.realIndexes[0].usageMap);
    const uint8_t* page = &bytes[size_t{map.page} * 4096];
    const size_t start = velunder::jet::le16(page + 14 + 2 * map.row) & 0x1FFF;
    ASSERT_EQ(page[start], 0);                             // an inline map
    ASSERT_EQ(velunder::jet::le32(page + start + 1), 0u);  // starting at page 0
    bytes[size_t{map.page} * 4096 + start + 5 + 34 / 8] |= 1 << (34 % 8);
    writeFile(dir.path() / "freed.mdb", bytes);

    RunResult r = cliRun("check " + shellQuote((dir.path() / "freed.mdb").string()));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("note: table 'Table1', index 0: its map still lists page 34"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("consistent, 1 notes"), std::string::npos) << r.out;
}

// An attachment stating it inflates to 4 GiB: refused from its few bytes, naming where it is,
// without sizing memory from the claim (the allocator of the sanitizer build refuses more than
// 64 MiB at once here, so a claim that sizes memory crashes the export).
TEST(DamagedFiles, AttachmentClaimingMoreThanItsBytesHoldIsRefusedNamingItsRow) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    TempDir dir;
    auto bytes = readFile(corpus / "ace/attachmentsV2016.accdb");
    const size_t header = attachmentHeaderAt(bytes, "Table1", "Attachments");
    ASSERT_EQ(bytes[header], 1);  // compressed
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header) + 4, 4, 0xFF);
    const fs::path file = dir.path() / "hostile-attachment.accdb";
    writeFile(file, bytes);

    const std::string asan = velunder::test::envOr("ASAN_OPTIONS");
    RunResult r = run("ASAN_OPTIONS=" +
                      shellQuote(asan + (asan.empty() ? "" : ":") + "max_allocation_size_mb=64") +
                      " " + cli() + " export " + shellQuote(file.string()) + " Table1 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& part : std::vector<std::string>{
             file.string() + ": table 'Table1', column 'Attachments': its flat table '", "page ",
             " row ", "states it inflates to 4294967295 bytes"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("{\"ID\""), std::string::npos) << "no row is printed before the error";
}
