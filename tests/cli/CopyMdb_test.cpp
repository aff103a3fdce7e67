// copy-mdb on every real Access file, into every version it suits: the independent readers
// (mdb-json, mdb-reader, mdb-schema) see the copy as they see the original, and our check
// passes. .mdb files go into Access 2000 and 97 files (Access 2000 files also into 2016 ones),
// .accdb files into Access 2007 and 2016 files (their copies into the older versions are tested
// with the .accdb files).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "CliRun.h"
#include "OracleReaders.h"
#include "TestEnv.h"

using namespace velunder::test;

namespace {

struct CopyCase {
    std::filesystem::path source;
    std::string version;  // "2000", "97", "2007" or "2016"
};

const std::string kPassword = "password";  // the encrypted .accdb files of the corpus

bool encrypted(const std::filesystem::path& f) {
    return f.filename() == "agileEncryptedV2010.accdb" || f.filename() == "passwordV2010.accdb";
}

bool accdbVersion(const std::string& version) {
    return version == "2007" || version == "2016";
}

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
        // Unicode text into the Access 2010 sort order (Access 97 files add nothing new here).
        if (f.parent_path().filename() == "jet4") {
            cases.push_back({f, "2016"});
        }
    }
    const auto ace = corpusDir() / "ace";
    std::vector<std::filesystem::path> accdb;
    if (std::filesystem::is_directory(ace)) {
        for (const auto& e : std::filesystem::directory_iterator(ace)) {
            if (e.path().extension() == ".accdb") {
                accdb.push_back(e.path());
            }
        }
    }
    std::sort(accdb.begin(), accdb.end());
    for (const auto& f : accdb) {
        for (const char* v : {"2007", "2016"}) {
            // Its copy into 2016 has a test of its own (ExtendedDateCopy_test): the readers list
            // the rows Access moved in that file in another order than ours, which the copy keeps,
            // and read its calculated column as raw bytes.
            if (f.filename() == "extDateTestV2019.accdb" && std::string(v) == "2016") {
                continue;
            }
            cases.push_back({f, v});
        }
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

// The calculated long-text columns of each table: mdb-reader and mdbtools take their memo
// reference for the text, and where the text goes (in the row or on a page of its own) is up to the
// writer.
std::map<std::string, std::vector<std::string>> calculatedLongTexts(
    const std::filesystem::path& file) {
    std::map<std::string, std::vector<std::string>> out;
    auto schema = nlohmann::json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
    for (const auto& t : schema["tables"]) {
        for (const auto& c : t["columns"]) {
            if (c.value("calculated", false) && c["type"] == "Memo") {
                out[t["name"].get<std::string>()].push_back(c["name"].get<std::string>());
            }
        }
    }
    return out;
}

std::string without(const std::string& line, const std::vector<std::string>& columns) {
    if (columns.empty() || line.empty()) {
        return line;
    }
    auto row = nlohmann::json::parse(line);
    for (const auto& c : columns) {
        row.erase(c);
    }
    return row.dump();
}

class CopyMdb : public ::testing::TestWithParam<CopyCase> {};

}  // namespace

TEST_P(CopyMdb, ReadersSeeTheCopyAsTheOriginal) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const CopyCase& c = GetParam();
    ASSERT_FALSE(c.source.empty())
        << "the sample files in " << corpus
        << " appeared after this test program was built; build it again to test each of them";
    VELUNDER_REQUIRE_ORACLE();
    auto dir = velunder::test::processTempDir("velunder-copy-mdb");
    std::filesystem::create_directories(dir);
    auto target = dir / (c.source.stem().string() + "." + c.version +
                         (accdbVersion(c.version) ? ".accdb" : ".mdb"));
    std::filesystem::remove(target);
    // The encrypted files and their copies, which keep the password, open with it.
    if (encrypted(c.source)) {
        ::setenv("VELUNDER_ACCESS_PASSWORD", kPassword.c_str(), 1);
    } else {
        ::unsetenv("VELUNDER_ACCESS_PASSWORD");
    }

    auto copy = run(cli() + " copy-mdb " + shellQuote(c.source.string()) + " " +
                    shellQuote(target.string()) + " --access-version " + c.version + " 2>&1");
    if (copy.status != 0) {
        // Only what the target cannot hold, or this copy cannot write, is refused, by table and
        // column where a column is the reason.
        EXPECT_EQ(copy.status, 1);
        const char* known97[] = {"Access 97 files have no Decimal type",
                                 "cannot be stored in an Access 97 file"};
        const std::string largeNumber2007 =
            "is a Large Number column, which this copy cannot put into Access 2007 files";
        const std::string extendedDate2007 =
            "is a Date/Time Extended column, which this copy cannot put into Access 2007 files";
        const char* knownAccdb[] = {"is an attachment, multi-value or version-history column",
                                    extendedDate2007.c_str(), "is a calculated decimal",
                                    "which cannot be copied", largeNumber2007.c_str()};
        bool known = false;
        for (const char* k : c.version == "97" ? std::span<const char*>(known97)
                                               : std::span<const char*>(knownAccdb)) {
            known = known || copy.out.find(k) != std::string::npos;
        }
        EXPECT_TRUE(known && c.version != "2000") << copy.out;
        EXPECT_FALSE(std::filesystem::exists(target)) << "a refused copy left a file behind";
        return;
    }
    if (encrypted(c.source)) {
        // The copy is locked with the source's password: without it, it does not open.
        auto locked = run("env -u VELUNDER_ACCESS_PASSWORD " + cli() + " tables " +
                          shellQuote(target.string()) + " 2>&1");
        EXPECT_NE(locked.status, 0) << locked.out;
    }
    EXPECT_EQ(run(cli() + " check " + shellQuote(target.string()) + " >/dev/null").status, 0);
    // Every logical index keeps its name and flags (a plain index and the primary key over one
    // column both), and every relationship its flags and indexes.
    EXPECT_EQ(indexesAndRelationships(target), indexesAndRelationships(c.source));
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(target.string())).out,
              run("mdb-tables -1 " + shellQuote(c.source.string())).out);
    EXPECT_EQ(schemaColumns(target), schemaColumns(c.source));

    const auto longTexts = calculatedLongTexts(c.source);
    for (const auto& table : lines(run("mdb-tables -1 " + shellQuote(c.source.string())).out)) {
        if (table.empty()) {
            continue;
        }
        const auto skipped =
            longTexts.count(table) ? longTexts.at(table) : std::vector<std::string>();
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
            EXPECT_EQ(without(copyReader[i], skipped), without(origReader[i], skipped))
                << table << " row " << i;
            EXPECT_EQ(without(copyJson[i], skipped), without(origJson[i], skipped))
                << table << " row " << i;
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
