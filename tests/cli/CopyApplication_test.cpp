// copy-mdb keeps the application in an Access file: Northwind's forms, reports, macros and
// modules go into an Access 97 copy byte for byte, and into other formats are named in one
// notice; saved queries of every sample file go into every version and read back as they were.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestEnv.h"

using namespace velunder::test;
using nlohmann::json;

namespace {

std::string quoted(const std::filesystem::path& p) {
    return shellQuote(p.string());
}

std::vector<json> exportRows(const std::filesystem::path& file, const std::string& table) {
    std::vector<json> out;
    for (const auto& l : lines(run(cli() + " export " + quoted(file) + " " + table).out)) {
        if (!l.empty()) {
            out.push_back(json::parse(l));
        }
    }
    return out;
}

// Access's own catalogue entries (its containers and documents), by parent and name. Without
// `owners`, their owners are left out: Access 2000 and later files store security IDs masked
// with a value of their own, so the same owner has other bytes in the copy.
std::map<std::pair<int64_t, std::string>, json> accessEntries(const std::filesystem::path& file,
                                                              bool owners = true) {
    std::map<std::pair<int64_t, std::string>, json> out;
    for (json r : exportRows(file, "MSysObjects")) {
        if (!owners) {
            r.erase("Owner");
        }
        const auto id = uint32_t(r["Id"].get<int64_t>());
        const auto type = uint16_t(r["Type"].get<int64_t>());
        if ((type & 0x8000) || (type == 3 && id >= 0x80000000u)) {
            out[{r["ParentId"].get<int64_t>(), r["Name"].get<std::string>()}] = r;
        }
    }
    return out;
}

std::filesystem::path copyOf(const std::filesystem::path& source, const std::string& version,
                             std::string& notices) {
    auto dir = processTempDir("velunder-copy-application");
    std::filesystem::create_directories(dir);
    const bool accdb = version == "2007" || version == "2016";
    auto target = dir / (source.stem().string() + "." + version + (accdb ? ".accdb" : ".mdb"));
    std::filesystem::remove(target);
    auto r = run(cli() + " copy-mdb " + quoted(source) + " " + quoted(target) +
                 " --access-version " + version + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    notices = r.out;
    return target;
}

void expectReadersAndCheckAccept(const std::filesystem::path& copy) {
    EXPECT_EQ(run(cli() + " check " + quoted(copy) + " >/dev/null").status, 0) << copy;
    EXPECT_EQ(run("mdb-tables -1 " + quoted(copy) + " >/dev/null").status, 0) << copy;
    if (std::filesystem::is_directory(std::filesystem::path(VELUNDER_SOURCE_DIR) /
                                      "tests/oracle/node_modules/mdb-reader")) {
        auto script =
            std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/oracle/mdb-reader-dump.mjs";
        EXPECT_EQ(
            run("node " + quoted(script) + " " + quoted(copy) + " Customers >/dev/null").status, 0)
            << copy;
    }
}

// The user tables of `file` as mdb-reader reads them, or nothing where it is not installed.
std::string mdbReaderDump(const std::filesystem::path& file) {
    const auto oracle = std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/oracle";
    if (!std::filesystem::is_directory(oracle / "node_modules/mdb-reader")) {
        return "";
    }
    auto r = run("TZ=UTC node " + quoted(oracle / "mdb-reader-dump.mjs") + " " + quoted(file) +
                 " --all");
    EXPECT_EQ(r.status, 0) << file;
    return r.out;
}

// A copy into the source's own format that keeps Access's objects: no notice, every container
// and document entry (owners aside: they are masked per file), every row of `tables`, the saved
// queries as both readers list them, and the user tables as mdb-reader reads them.
void expectSameApplication(const std::filesystem::path& source, const std::string& version,
                           const std::vector<std::string>& tables) {
    SCOPED_TRACE(source.filename().string() + " into " + version);
    std::string notices;
    const auto copy = copyOf(source, version, notices);
    EXPECT_EQ(notices, "");
    EXPECT_EQ(accessEntries(copy, false), accessEntries(source, false));
    for (const std::string& table : tables) {
        const auto rows = exportRows(source, table);
        EXPECT_FALSE(rows.empty()) << table;
        EXPECT_EQ(exportRows(copy, table), rows) << table;
    }
    EXPECT_EQ(run(cli() + " queries " + quoted(copy)).out,
              run(cli() + " queries " + quoted(source)).out);
    EXPECT_EQ(run("mdb-queries -1 " + quoted(copy)).out,
              run("mdb-queries -1 " + quoted(source)).out);
    EXPECT_EQ(run(cli() + " check " + quoted(copy) + " >/dev/null").status, 0);
    EXPECT_EQ(run("mdb-tables -1 " + quoted(copy)).out, run("mdb-tables -1 " + quoted(source)).out);
    EXPECT_EQ(mdbReaderDump(copy), mdbReaderDump(source));
}

}  // namespace

TEST(CopyApplication, NorthwindInto97KeepsEveryAccessObject) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto nwind = corpus / "jet3/nwind.mdb";
    std::string notices;
    const auto copy = copyOf(nwind, "97", notices);
    EXPECT_EQ(notices, "");
    const auto source = accessEntries(nwind);
    ASSERT_EQ(source.size(), 21u + 13 + 7 + 3 + 6 + 4);  // documents and containers
    EXPECT_EQ(accessEntries(copy), source);
    for (const char* table :
         {"MSysAccessObjects", "MSysModules", "MSysModules2", "MSysCmdbars", "MSysIMEXSpecs"}) {
        EXPECT_EQ(exportRows(copy, table), exportRows(nwind, table)) << table;
    }
    // The database's properties (start-up form, title, ...) and each query's entry but its id.
    std::map<std::string, json> queries;
    for (json r : exportRows(nwind, "MSysObjects")) {
        if (r["Type"] == 5 || r["Type"] == 2) {
            r.erase("Id");
            queries[r["Name"].get<std::string>()] = r;
        }
    }
    size_t seen = 0;
    for (json r : exportRows(copy, "MSysObjects")) {
        if (r["Type"] == 5 || r["Type"] == 2) {
            r.erase("Id");
            if (r["Type"] == 2) {  // the dates of the database object are the new file's
                r["DateCreate"] = queries["MSysDb"]["DateCreate"];
                r["DateUpdate"] = queries["MSysDb"]["DateUpdate"];
            }
            EXPECT_EQ(r, queries[r["Name"].get<std::string>()]);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 23u);
    EXPECT_EQ(run(cli() + " queries " + quoted(copy)).out,
              run(cli() + " queries " + quoted(nwind)).out);
    EXPECT_EQ(run("mdb-queries -1 " + quoted(copy)).out,
              run("mdb-queries -1 " + quoted(nwind)).out);
    expectReadersAndCheckAccept(copy);
}

// Into another format the queries stay and Access's objects are named, in one notice, by kind.
TEST(CopyApplication, NorthwindIntoOtherFormatsNamesWhatStaysBehind) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto nwind = corpus / "jet3/nwind.mdb";
    for (const char* version : {"2000", "2016"}) {
        std::string notices;
        const auto copy = copyOf(nwind, version, notices);
        const auto said = lines(notices);
        ASSERT_EQ(said.size(), 1u) << notices;
        EXPECT_EQ(said[0].rfind("Access objects left out, as Access itself must convert them "
                                "from Access 97 to Access ",
                                0),
                  0u)
            << said[0];
        for (const char* named : {"forms 'Categories', 'Customer Labels Dialog'",
                                  "reports 'Alphabetical List of Products', 'Catalog'",
                                  "macros 'Customer Labels Dialog'",
                                  "modules 'Northwind Help Function', 'Startup', 'Utility "
                                  "Functions'",
                                  "'MSysAccessObjects'"}) {
            EXPECT_NE(said[0].find(named), std::string::npos) << version << ": " << named;
        }
        // Only the summary and the user's database properties go along.
        std::vector<std::string> kept;
        for (const auto& [key, entry] : accessEntries(copy)) {
            kept.push_back(key.second);
        }
        EXPECT_EQ(kept, (std::vector<std::string>{"SummaryInfo", "UserDefined"})) << version;
        EXPECT_EQ(run(cli() + " queries " + quoted(copy)).out,
                  run(cli() + " queries " + quoted(nwind)).out)
            << version;
        EXPECT_EQ(run("mdb-queries -1 " + quoted(copy)).out,
                  run("mdb-queries -1 " + quoted(nwind)).out)
            << version;
        expectReadersAndCheckAccept(copy);
    }
}

// Every sample file with saved queries keeps them in its copies, whatever the version; the
// copies this program refuses for their tables (as it did before) are left aside.
TEST(CopyApplication, SavedQueriesOfEverySampleGoIntoEveryVersion) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    size_t files = 0;
    for (const char* sub : {"jet3", "jet4", "ace"}) {
        for (const auto& e : std::filesystem::directory_iterator(corpus / sub)) {
            const std::string sourceQueries = run(cli() + " queries " + quoted(e.path())).out;
            if (sourceQueries.empty()) {
                continue;
            }
            ++files;
            for (const char* version : {"97", "2000", "2007", "2016"}) {
                auto dir = processTempDir("velunder-copy-application");
                const bool accdb = std::string(version) >= "2007";
                auto target = dir / ("q." + std::string(version) + (accdb ? ".accdb" : ".mdb"));
                std::filesystem::remove(target);
                auto r = run(cli() + " copy-mdb " + quoted(e.path()) + " " + quoted(target) +
                             " --access-version " + version + " 2>&1");
                if (r.status != 0) {
                    EXPECT_FALSE(std::filesystem::exists(target));
                    continue;
                }
                EXPECT_EQ(run(cli() + " queries " + quoted(target)).out, sourceQueries)
                    << e.path().filename() << " -> " << version;
                EXPECT_EQ(run(cli() + " check " + quoted(target) + " >/dev/null").status, 0);
            }
        }
    }
    EXPECT_GE(files, 2u);
}

// An Access 2007 file keeps Access's storage, navigation pane and queries in a 2007 copy.
TEST(CopyApplication, Access2007FileInto2007KeepsItsStorage) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name : {"ace/testV2007.accdb", "ace/queryTestV2007.accdb"}) {
        const auto source = corpus / name;
        std::string notices;
        const auto copy = copyOf(source, "2007", notices);
        EXPECT_EQ(notices, "");
        EXPECT_EQ(accessEntries(copy, false), accessEntries(source, false)) << name;
        for (const char* table :
             {"MSysAccessStorage", "MSysNavPaneGroups", "MSysNavPaneGroupCategories"}) {
            EXPECT_EQ(exportRows(copy, table), exportRows(source, table)) << name << " " << table;
        }
        EXPECT_EQ(run(cli() + " queries " + quoted(copy)).out,
                  run(cli() + " queries " + quoted(source)).out);
        EXPECT_EQ(run(cli() + " check " + quoted(copy) + " >/dev/null").status, 0);
    }
}

// Access 2000 keeps its objects' designs in MSysAccessObjects, whose Data column has a type of
// its own (0x11, a fixed 3992 bytes): a Jet 4 copy carries it, and mdbtools still reads the IDs
// beside it.
TEST(CopyApplication, Access2000FilesInto2000KeepTheirObjectStorage) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    expectSameApplication(corpus / "jet4/testV2000.mdb", "2000", {"MSysAccessObjects"});
    expectSameApplication(
        corpus / "jet4/indexTestV2000.mdb", "2000",
        {"MSysAccessObjects", "MSysNavPaneGroups", "MSysNavPaneGroupToObjects", "MSysNameMap"});
    // Nine saved queries, one of each kind, beside the storage.
    expectSameApplication(
        std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/fixtures/queryTestV2000.mdb", "2000",
        {"MSysAccessObjects"});
    std::string notices;
    const auto copy = copyOf(corpus / "jet4/testV2000.mdb", "2000", notices);
    EXPECT_EQ(run("mdb-export " + quoted(copy) + " MSysAccessObjects 2>/dev/null").out,
              "Data,ID\n,0\n,1\n,2\n,3\n");
}

// An Access 2007 application (tests/fixtures/ASampleDatabase.accdb: 3 forms, 3 reports, 6 saved
// queries, none of them with a type row) keeps all of it in a 2007 copy; into 2000 the queries
// go along and the forms and reports are named.
TEST(CopyApplication, Access2007ApplicationKeepsFormsReportsAndQueries) {
    const auto source =
        std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/fixtures/ASampleDatabase.accdb";
    const auto queries = lines(run(cli() + " queries " + quoted(source)).out);
    ASSERT_EQ(queries.size(), 6u);
    for (const auto& q : queries) {
        EXPECT_EQ(json::parse(q)["kind"], "select") << q;
    }
    size_t forms = 0;
    size_t reports = 0;
    for (const auto& [key, entry] : accessEntries(source)) {
        forms += entry["Type"] == -32768;
        reports += entry["Type"] == -32764;
    }
    EXPECT_EQ(forms, 3u);
    EXPECT_EQ(reports, 3u);
    expectSameApplication(source, "2007",
                          {"MSysAccessStorage", "MSysNavPaneGroups", "MSysNavPaneGroupToObjects",
                           "MSysNavPaneObjectIDs"});

    std::string notices;
    const auto copy = copyOf(source, "2000", notices);
    EXPECT_EQ(lines(notices).size(), 1u) << notices;
    EXPECT_NE(notices.find("forms 'frmAssetInventory', 'frmAssetItemsDataForm', "
                           "'frmGSTCalculations'; reports 'rptAssetListingInNumberOrder'"),
              std::string::npos)
        << notices;
    EXPECT_EQ(run(cli() + " queries " + quoted(copy)).out,
              run(cli() + " queries " + quoted(source)).out);
    EXPECT_EQ(run(cli() + " check " + quoted(copy) + " >/dev/null").status, 0);
}
