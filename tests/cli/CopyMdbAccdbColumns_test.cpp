// copy-mdb of .accdb files whose columns only .accdb files hold: attachment, multi-value and
// version-history columns (their hidden tables come along) and calculated columns (they stay
// calculated in Access 2016 files). The copy exports what the original exports, passes check,
// and the independent readers open it; mdb-reader reads the attachments' bytes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "CliRun.h"
#include "OracleReaders.h"
#include "ScratchFolder.h"
#include "TestEnv.h"

using namespace velunder::test;

namespace {

namespace fs = std::filesystem;

struct AccdbCase {
    const char* file;
    const char* version;
    bool mdbReaderReadsIt = true;  // it fails on complexDataTestV2007's complex columns
};

void PrintTo(const AccdbCase& c, std::ostream* os) {
    *os << c.file << " -> Access " << c.version;
}

class CopyAccdbColumns : public ::testing::TestWithParam<AccdbCase> {};

// Every table's export, by table name.
std::map<std::string, std::string> exports(const fs::path& file) {
    std::map<std::string, std::string> out;
    for (const auto& table : lines(run(cli() + " tables " + shellQuote(file.string())).out)) {
        auto r = run(cli() + " export " + shellQuote(file.string()) + " " + shellQuote(table));
        EXPECT_EQ(r.status, 0) << file << " " << table;
        out[table] = r.out;
    }
    return out;
}

// Each column's kind as the schema gives it (calculated, expression, result type, the
// descriptor's type, and a calculated column's length), by table and column. (Access made a
// plain decimal of calcFieldTestV2010 9 bytes long; a copy writes the usual 17.)
std::map<std::string, nlohmann::json> calculatedColumns(const fs::path& file) {
    std::map<std::string, nlohmann::json> out;
    auto schema = nlohmann::json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
    for (const auto& t : schema["tables"]) {
        for (const auto& c : t["columns"]) {
            out[t["name"].get<std::string>() + "." + c["name"].get<std::string>()] = {
                c.value("calculated", false), c.value("expression", ""), c["type"], c["typeCode"],
                c.value("calculated", false) ? c["length"] : nlohmann::json()};
        }
    }
    return out;
}

// Every table's rows as mdb-reader reads them, but for calculated long texts: mdb-reader takes
// their memo reference for the text, and where the text goes (in the row or on a page of its own)
// is up to the writer.
std::map<std::string, std::vector<nlohmann::json>> readerRows(const fs::path& file) {
    std::map<std::string, std::vector<nlohmann::json>> out;
    auto schema = nlohmann::json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
    for (const auto& t : schema["tables"]) {
        auto& rows = out[t["name"].get<std::string>()];
        rows = oracle::mdbReaderRows(file, t["name"].get<std::string>());
        for (const auto& c : t["columns"]) {
            if (c.value("calculated", false) && c["type"] == "Memo") {
                for (auto& row : rows) {
                    row.erase(c["name"].get<std::string>());
                }
            }
        }
    }
    return out;
}

}  // namespace

TEST_P(CopyAccdbColumns, CopyExportsAsTheOriginalAndReadersOpenIt) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    const AccdbCase& c = GetParam();
    const fs::path source = corpus / "ace" / c.file;
    ScratchFolder dir;
    const fs::path target = dir.path() / (std::string(c.file) + "." + c.version + ".accdb");
    auto copy = run(cli() + " copy-mdb " + shellQuote(source.string()) + " " +
                    shellQuote(target.string()) + " --access-version " + c.version + " 2>&1");
    ASSERT_EQ(copy.status, 0) << copy.out;
    auto check = run(cli() + " check " + shellQuote(target.string()) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(exports(target), exports(source));
    // Calculated columns keep their expressions and result types (Access 2016); the schema of
    // every other column is the original's too.
    EXPECT_EQ(calculatedColumns(target), calculatedColumns(source));

    // mdbtools opens the copy and lists what the original lists.
    auto tables = run("mdb-tables -1 " + shellQuote(target.string()));
    EXPECT_EQ(tables.status, 0);
    EXPECT_EQ(tables.out, run("mdb-tables -1 " + shellQuote(source.string())).out);
    for (const auto& table : lines(tables.out)) {
        EXPECT_EQ(
            run("mdb-json " + shellQuote(target.string()) + " " + shellQuote(table) + " >/dev/null")
                .status,
            0)
            << table;
    }
    // mdb-reader reads every table of the copy, attachments with their bytes, as it reads the
    // original's.
    if (c.mdbReaderReadsIt) {
        EXPECT_EQ(readerRows(target), readerRows(source));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CopyAccdbColumns,
                         ::testing::Values(AccdbCase{"complexDataTestV2007.accdb", "2007", false},
                                           AccdbCase{"complexDataTestV2007.accdb", "2016", false},
                                           AccdbCase{"attachmentsV2016.accdb", "2007"},
                                           AccdbCase{"attachmentsV2016.accdb", "2016"},
                                           AccdbCase{"calcFieldTestV2010.accdb", "2016"}),
                         [](const ::testing::TestParamInfo<AccdbCase>& info) {
                             std::string n = fs::path(info.param.file).stem().string() + "_" +
                                             info.param.version;
                             return n;
                         });
