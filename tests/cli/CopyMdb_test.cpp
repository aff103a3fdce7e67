// copy-mdb on every real Access file, into both versions: the independent readers (mdb-json,
// mdb-reader, mdb-schema) see the copy as they see the original, and our check passes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestEnv.h"

using namespace velunder::test;

namespace {

struct CopyCase {
    std::filesystem::path source;
    std::string version;  // "2000" or "97"
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.source.filename().string() << " -> Access " << c.version;
}

// One case per sample file and version. Without the files one case stands in for them, which
// skips like every test that needs them.
std::vector<CopyCase> copyCases() {
    std::vector<CopyCase> cases;
    for (const auto& f : corpusFiles(corpusDir())) {
        cases.push_back({f, "2000"});
        cases.push_back({f, "97"});
    }
    if (cases.empty()) {
        cases.push_back({{}, {}});
    }
    return cases;
}

std::string readerDump(const std::filesystem::path& file, const std::string& table) {
    auto script = std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/oracle/mdb-reader-dump.mjs";
    return run("TZ=UTC node " + shellQuote(script.string()) + " " + shellQuote(file.string()) +
               " " + shellQuote(table))
        .out;
}

// mdb-schema's column lines (indexes and relationships are left out: both are compared through
// our schema below).
std::vector<std::string> schemaColumns(const std::filesystem::path& file) {
    std::vector<std::string> out;
    for (const auto& l : lines(run("mdb-schema " + shellQuote(file.string())).out)) {
        if (l.rfind("CREATE TABLE", 0) == 0 || l.rfind("\t[", 0) == 0) {
            out.push_back(l);
        }
    }
    return out;
}

// Every logical index of every table (name, kind, flags, columns, relationship fields) and every
// relationship between user tables, as our schema reads them.
nlohmann::json indexesAndRelationships(const std::filesystem::path& file) {
    auto schema = nlohmann::json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
    nlohmann::json out;
    for (const auto& t : schema["tables"]) {
        nlohmann::json indexes = nlohmann::json::array();
        for (auto ix : t["indexes"]) {
            if (ix.contains("relationship")) {
                ix["relationship"].erase("relatedIndex");  // numbers may differ, not the link
            }
            indexes.push_back(ix);
        }
        out["indexes"][t["name"].get<std::string>()] = indexes;
    }
    const auto& system = schema["systemTables"];
    auto isSystem = [&](const nlohmann::json& name) {
        return std::find(system.begin(), system.end(), name) != system.end();
    };
    out["relationships"] = nlohmann::json::array();
    for (const auto& r : schema["relationships"]) {
        if (!isSystem(r["table"]) || !isSystem(r["referencedTable"])) {
            out["relationships"].push_back(r);
        }
    }
    return out;
}

const std::string kUndecodable = "\xEF\xBF\xBD";  // U+FFFD

class CopyMdb : public ::testing::TestWithParam<CopyCase> {};

}  // namespace

TEST_P(CopyMdb, ReadersSeeTheCopyAsTheOriginal) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const CopyCase& c = GetParam();
    ASSERT_FALSE(c.source.empty())
        << "the sample files in " << corpus
        << " appeared after this test program was built; build it again to test each of them";
    if (!std::filesystem::is_directory(std::filesystem::path(VELUNDER_SOURCE_DIR) /
                                       "tests/oracle/node_modules/mdb-reader")) {
        GTEST_SKIP() << "mdb-reader is not installed (run npm ci in tests/oracle)";
    }
    auto dir = velunder::test::processTempDir("velunder-copy-mdb");
    std::filesystem::create_directories(dir);
    auto target = dir / (c.source.stem().string() + "." + c.version + ".mdb");
    std::filesystem::remove(target);

    auto copy = run(cli() + " copy-mdb " + shellQuote(c.source.string()) + " " +
                    shellQuote(target.string()) + " --access-version " + c.version + " 2>&1");
    if (copy.status != 0) {
        // Only an Access 97 target may refuse, and only for what Access 97 cannot hold.
        ASSERT_EQ(c.version, "97") << copy.out;
        EXPECT_EQ(copy.status, 1);
        bool known = copy.out.find("Access 97 files have no Decimal type") != std::string::npos ||
                     copy.out.find("cannot be stored in an Access 97 file") != std::string::npos;
        EXPECT_TRUE(known) << copy.out;
        EXPECT_FALSE(std::filesystem::exists(target)) << "a refused copy left a file behind";
        return;
    }
    EXPECT_EQ(run(cli() + " check " + shellQuote(target.string()) + " >/dev/null").status, 0);
    // Every logical index keeps its name and flags (a plain index and the primary key over one
    // column both), and every relationship its flags and indexes.
    EXPECT_EQ(indexesAndRelationships(target), indexesAndRelationships(c.source));
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(target.string())).out,
              run("mdb-tables -1 " + shellQuote(c.source.string())).out);
    EXPECT_EQ(schemaColumns(target), schemaColumns(c.source));

    for (const auto& table : lines(run("mdb-tables -1 " + shellQuote(c.source.string())).out)) {
        if (table.empty()) {
            continue;
        }
        auto origReader = lines(readerDump(c.source, table));
        auto copyReader = lines(readerDump(target, table));
        auto origJson =
            lines(run("mdb-json " + shellQuote(c.source.string()) + " " + shellQuote(table)).out);
        auto copyJson =
            lines(run("mdb-json " + shellQuote(target.string()) + " " + shellQuote(table)).out);
        ASSERT_EQ(copyReader.size(), origReader.size()) << table;
        ASSERT_EQ(copyJson.size(), origJson.size()) << table;
        for (size_t i = 0; i < origReader.size(); ++i) {
            // A byte the source's code page leaves undefined is kept as Windows reads it; the
            // readers cannot decode it in the original, so such rows cannot be compared.
            if (origReader[i].find(kUndecodable) != std::string::npos) {
                continue;
            }
            EXPECT_EQ(copyReader[i], origReader[i]) << table << " row " << i;
            EXPECT_EQ(copyJson[i], origJson[i]) << table << " row " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CopyMdb, ::testing::ValuesIn(copyCases()),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             if (info.param.source.empty()) {
                                 return std::string("NoSampleFiles");
                             }
                             std::string n =
                                 info.param.source.stem().string() + "_" + info.param.version;
                             for (auto& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });
