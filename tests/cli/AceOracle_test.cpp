// Access 2007 and later files (.accdb) as a user meets them: every file of the corpus's ace/
// folder lists, describes its version and exports every table equal, value for value, to the
// independent reader mdb-reader. Where mdb-reader is wrong (calculated columns, which it reads
// as their raw stored bytes), the values are pinned from the format instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "CliRun.h"
#include "OracleReaders.h"
#include "TestEnv.h"

using nlohmann::json;
using namespace velunder::test;

namespace {

const std::string kPassword = "password";  // both encrypted corpus files (SOURCES.md)

bool encrypted(const std::filesystem::path& f) {
    return f.filename() == "agileEncryptedV2010.accdb" || f.filename() == "passwordV2010.accdb";
}

std::vector<std::filesystem::path> aceFiles(const std::filesystem::path& corpus) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(corpus / "ace")) {
        for (const auto& e : std::filesystem::directory_iterator(corpus / "ace")) {
            if (e.path().extension() == ".accdb") {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string withPassword(const std::filesystem::path& f) {
    return encrypted(f) ? "VELUNDER_ACCESS_PASSWORD=" + kPassword + " " : "";
}

RunResult cliOn(const std::filesystem::path& f, const std::string& args) {
    return run(withPassword(f) + cli() + " " + args);
}

std::string oracleScript() {
    return std::string(VELUNDER_SOURCE_DIR) + "/tests/oracle/mdb-reader-dump.mjs";
}

// mdb-reader prints Date/Time Extended as "YYYY.MM.DD HH:MM:SS.nnnnnnnnn" (nanoseconds, whose
// last two digits are always 0); ours is "YYYY-MM-DD HH:MM:SS.fffffff".
std::string readerExtendedDate(std::string s) {
    if (s.size() == 29) {
        s[4] = '-';
        s[7] = '-';
        if (s.substr(27) == "00") {
            s.resize(27);
        }
    }
    return s;
}

bool sameValue(const json& ours, const json& theirs, const std::string& type) {
    if (ours == theirs) {
        return true;
    }
    if (ours.is_number() && theirs.is_number()) {
        return type == "Single" ? static_cast<float>(ours.get<double>()) ==
                                      static_cast<float>(theirs.get<double>())
                                : ours.get<double>() == theirs.get<double>();
    }
    if (ours.is_boolean() && theirs.is_boolean()) {
        return ours == theirs;
    }
    if ((type == "Currency" || type == "Numeric") && ours.is_number() && theirs.is_string()) {
        return std::stod(theirs.get<std::string>()) == ours.get<double>();
    }
    if (type == "Date/Time Extended" && ours.is_string() && theirs.is_string()) {
        return readerExtendedDate(theirs.get<std::string>()) == ours.get<std::string>();
    }
    if (type == "Replication ID" && ours.is_string() && theirs.is_string()) {
        return ours.get<std::string>() == "{" + theirs.get<std::string>() + "}";
    }
    // mdb-reader reads a day before 1899-12-30 that has a time of day as negative days plus a
    // negative fraction; the time counts forward from midnight (the Jet corpus test settles it).
    if (type == "DateTime" && ours.is_string() && ours.get<std::string>() < "1899-12-30") {
        return true;
    }
    return false;
}

struct Column {
    std::string name, type;
    bool calculated = false;
};

}  // namespace

TEST(AceFiles, VersionsAreToldApartByTheHeader) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    // The names say which Access last saved a file, the header byte its format.
    const std::map<std::string, std::string> expected = {
        {"attachmentsV2016.accdb", "Ace12"},   {"bigintV2016.accdb", "Ace16"},
        {"calcFieldTestV2010.accdb", "Ace14"}, {"extDateTestV2019.accdb", "Ace17"},
        {"readerTestV2010.accdb", "Ace14"},    {"testV2007.accdb", "Ace12"},
        {"passwordV2010.accdb", "Ace14"},      {"agileEncryptedV2010.accdb", "Ace14"},
    };
    const auto files = aceFiles(corpus);
    ASSERT_FALSE(files.empty()) << "no .accdb files in " << corpus / "ace";
    for (const auto& f : files) {
        RunResult r = cliOn(f, "schema " + shellQuote(f.string()));
        ASSERT_EQ(r.status, 0) << f;
        json s = json::parse(r.out);
        const std::string v = s["format"]["version"];
        EXPECT_EQ(v.rfind("Ace", 0), 0u) << f;
        auto it = expected.find(f.filename().string());
        if (it != expected.end()) {
            EXPECT_EQ(v, it->second) << f;
        }
    }
    json s = json::parse(
        run(cli() + " schema " + shellQuote((corpus / "ace/extDateTestV2019.accdb").string())).out);
    EXPECT_EQ(s["format"]["name"], "ACE 17 (Access 2019 and later)");
    EXPECT_EQ(s["format"]["product"], "Access 2019");
}

TEST(AceFiles, ExportEqualsMdbReaderForEveryTable) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    VELUNDER_REQUIRE_ORACLE();
    size_t compared = 0;
    std::set<std::string> typesSeen;
    for (const auto& f : aceFiles(corpus)) {
        RunResult sr = cliOn(f, "schema " + shellQuote(f.string()));
        ASSERT_EQ(sr.status, 0) << f;
        const json schema = json::parse(sr.out);
        for (const auto& t : schema["tables"]) {
            const std::string where = f.filename().string() + " [" + std::string(t["name"]) + "]";
            std::vector<Column> cols;
            bool complex = false;
            bool unknown = false;
            for (const auto& c : t["columns"]) {
                cols.push_back({c["name"], c["type"], c.value("calculated", false)});
                complex = complex || c["type"] == "Complex";
                unknown = unknown || c["type"] == "Unknown";
            }
            RunResult ours = cliOn(f, "export " + shellQuote(f.string()) + " " +
                                          shellQuote(std::string(t["name"])) + " 2>&1");
            if (unknown) {
                // Column kinds no reader knows: refused by name, never guessed at.
                EXPECT_NE(ours.status, 0) << where;
                EXPECT_NE(ours.out.find("type code 7"), std::string::npos)
                    << where << ": " << ours.out;
                continue;
            }
            ASSERT_EQ(ours.status, 0) << where << ": " << ours.out;
            RunResult theirs = run(withPassword(f) + "TZ=UTC node " + shellQuote(oracleScript()) +
                                   " " + shellQuote(f.string()) + " " +
                                   shellQuote(std::string(t["name"])) + " 2>/dev/null");
            if (complex && theirs.status != 0) {
                // mdb-reader reads attachments only; multi-value and version-history columns
                // stop it ("Failed to read complex column"). Pinned in the test below.
                EXPECT_EQ(where, "complexDataTestV2007.accdb [Table1]");
                continue;
            }
            ASSERT_EQ(theirs.status, 0) << where;
            auto a = lines(ours.out);
            auto b = lines(theirs.out);
            ASSERT_EQ(a.size(), b.size()) << where << ": row count";
            // The two readers walk a table's pages in different orders: rows are paired by
            // their first column where it is a number or text.
            auto parsed = [](const std::vector<std::string>& ls) {
                std::vector<json> rows;
                for (const auto& l : ls) {
                    rows.push_back(json::parse(l));
                }
                return rows;
            };
            std::vector<json> ja = parsed(a);
            std::vector<json> jb = parsed(b);
            const std::string& key = cols.front().name;
            if (std::set<std::string>{"Long Integer", "Integer", "Text", "Byte"}.count(
                    cols.front().type)) {
                auto byKey = [&](const json& x, const json& y) { return x[key] < y[key]; };
                std::stable_sort(ja.begin(), ja.end(), byKey);
                std::stable_sort(jb.begin(), jb.end(), byKey);
            }
            for (size_t i = 0; i < a.size(); ++i) {
                const json& ra = ja[i];
                const json& rb = jb[i];
                for (const auto& c : cols) {
                    if (c.calculated) {
                        continue;  // mdb-reader prints the stored wrapper; pinned below
                    }
                    typesSeen.insert(c.type);
                    EXPECT_TRUE(sameValue(ra[c.name], rb[c.name], c.type))
                        << where << " row " << i << " column " << c.name << " (" << c.type
                        << "): ours " << ra[c.name].dump() << ", mdb-reader " << rb[c.name].dump();
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 1900u);
    for (const char* type : {"Large Number", "Date/Time Extended", "Memo", "Numeric", "Complex"}) {
        EXPECT_TRUE(typesSeen.count(type)) << type << " compared nowhere";
    }
}

// Calculated columns keep their result wrapped (a 20-byte header and 3 trailing bytes) in the
// type their ResultType names, which can differ from the column's descriptor: these values
// follow from the stored bytes and from the other columns of each row.
TEST(AceFiles, CalculatedColumnsExportTheirStoredResult) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto file = corpus / "ace/calcFieldTestV2010.accdb";
    RunResult r = run(cli() + " export " + shellQuote(file.string()) + " Table1");
    ASSERT_EQ(r.status, 0);
    auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 4u);  // the definition counts 3: a stale count, all rows are read
    json first = json::parse(rows[0]);
    EXPECT_EQ(first["LastFirst"], "Wayne, Bruce");
    EXPECT_EQ(first["LastFirstLen"], 12);
    EXPECT_EQ(first["IsRich"], true);
    EXPECT_EQ(first["AllNames"], "Wayne, Bruce=Wayne, Bruce");  // a long text result
    EXPECT_EQ(first["BoolTest"], true);
    EXPECT_EQ(first["MonthlySalary"].dump(), "83333.3333");       // Currency in a Double column
    EXPECT_EQ(first["WeeklySalary"].dump(), "19230.7692307692");  // Decimal, scale 10
    json second = json::parse(rows[1]);
    EXPECT_EQ(second["IsRich"], false);
    EXPECT_EQ(second["DecimalTest"].dump(), "-36.2222");  // = Popularity, negative
    // Exact decimal text as exported (nlohmann would round the number).
    EXPECT_NE(rows[0].find("\"BigNumTest\":56505085819.424791296572280180"), std::string::npos);
    EXPECT_NE(rows[3].find("\"DecimalTest\":102030405060.654321"), std::string::npos);

    json schema = json::parse(run(cli() + " schema " + shellQuote(file.string())).out);
    std::map<std::string, json> byName;
    for (const auto& c : schema["tables"][0]["columns"]) {
        byName[c["name"]] = c;
    }
    EXPECT_EQ(byName["LastFirst"]["expression"], "[LastName] & \", \" & [FirstName]");
    EXPECT_EQ(byName["MonthlySalary"]["type"], "Currency");
    EXPECT_FALSE(byName["Salary"].contains("calculated"));

    // A calculated date of a row whose date is empty is null.
    auto ext = lines(run(cli() + " export " +
                         shellQuote((corpus / "ace/extDateTestV2019.accdb").string()) + " Table1")
                         .out);
    ASSERT_EQ(ext.size(), 9u);
    EXPECT_TRUE(json::parse(ext[4])["DateNormalCalc"].is_null());
    EXPECT_EQ(json::parse(ext[5])["DateNormalCalc"], "2021-06-14 22:45:12");
    EXPECT_EQ(json::parse(ext[5])["DateExt"], "2021-06-14 22:45:12.3456789");
    EXPECT_EQ(json::parse(ext[7])["DateExt"], "0100-06-14 12:45:00.1234567");
}

// The structural check passes every file Access wrote and verifies every index key against the
// rows. Text keys follow each column's own General order: calcFieldTestV2010 and bigintV2016
// (Access 2010 and 2016 formats) keep "General - Legacy" columns, readerTestV2010 the Access 2010
// order.
TEST(AceFiles, CheckVerifiesEveryIndexUnderEachColumnsSortOrder) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const auto& f : aceFiles(corpus)) {
        RunResult r = cliOn(f, "check " + shellQuote(f.string()) + " 2>&1");
        if (f.filename() == "unsupportedFieldsTestV2007.accdb") {
            // Column types no reader knows are named, not passed over; their place in each row
            // is checked like any other, so the file is consistent.
            EXPECT_NE(r.out.find("table 'Test', column 'UnknownVar': type code 70 is not a "
                                 "column type of ACE 12 (Access 2007); its values are checked "
                                 "as stored bytes only"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(r.status, 0) << f << ": " << r.out;
        EXPECT_NE(r.out.find(": consistent"), std::string::npos) << f << ": " << r.out;
    }
}

TEST(AceFiles, EncryptedFilesNeedTheRightPassword) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name : {"agileEncryptedV2010.accdb", "passwordV2010.accdb"}) {
        const std::string file = shellQuote((corpus / "ace" / name).string());
        RunResult none =
            run("env -u VELUNDER_ACCESS_PASSWORD " + cli() + " tables " + file + " 2>&1");
        EXPECT_NE(none.status, 0) << name;
        // Told from the file before it is opened, as for a Jet database password.
        EXPECT_NE(none.out.find("is protected by a database password: use --access-password to "
                                "type it, or set VELUNDER_ACCESS_PASSWORD"),
                  std::string::npos)
            << none.out;
        RunResult wrong =
            run("VELUNDER_ACCESS_PASSWORD=Password " + cli() + " tables " + file + " 2>&1");
        EXPECT_NE(wrong.status, 0) << name;
        EXPECT_NE(
            wrong.out.find("The database password given in VELUNDER_ACCESS_PASSWORD is wrong"),
            std::string::npos)
            << wrong.out;
        RunResult right =
            run("VELUNDER_ACCESS_PASSWORD=" + kPassword + " " + cli() + " tables " + file);
        EXPECT_EQ(right.status, 0) << name;
        EXPECT_EQ(right.out, "Table1\n") << name;
    }
}

// Complex columns export their values from the column's hidden flat table: attachments as
// {"name", "type", "data"} with the file's bytes uncompressed (compared with mdb-reader above for
// attachmentsV2016), multi-value fields as arrays of values, a version history as the memo's
// earlier texts with their times, each in the order the values were added.
TEST(AceFiles, ComplexColumnsExportTheValuesOfTheirFlatTables) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto file = corpus / "ace/complexDataTestV2007.accdb";
    RunResult r = run(cli() + " export " + shellQuote(file.string()) + " Table1");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 4u);
    const std::string history = "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880";
    const std::string modified = "Modified_F9B5E312-4155-4c59-9AAE-391C1B295827";
    json row1 = json::parse(rows[0]);
    EXPECT_EQ(row1["multi-value-data"], json::array());
    EXPECT_EQ(row1["attach-data"], json::array());
    json row2 = json::parse(rows[1]);
    EXPECT_EQ(row2["multi-value-data"], json({"value1", "value4"}));
    ASSERT_EQ(row2["attach-data"].size(), 2u);
    EXPECT_EQ(row2["attach-data"][0]["name"], "test_data.txt");
    EXPECT_EQ(row2["attach-data"][0]["type"], "txt");
    // Stored deflate-compressed; this is the file's text.
    EXPECT_EQ(row2["attach-data"][0]["data"]["$binary"],
              "dGhpcyBpcyBzb21lIHRlc3QgZGF0YSBmb3IgYXR0YWNobWVudC4=");
    json row3 = json::parse(rows[2]);
    EXPECT_EQ(row3["multi-value-data"], json({"value1", "value2", "value3", "value4"}));
    ASSERT_EQ(row3[history].size(), 3u);
    EXPECT_EQ(row3[history][0]["append-memo-data"], "row3-memo");
    EXPECT_EQ(row3[history][0][modified], "2011-09-12 21:21:19");
    EXPECT_EQ(row3[history][2]["append-memo-data"], "row3-memo-again");
    EXPECT_EQ(row3["append-memo-data"], "row3-memo-again");

    // A complex column whose values are of a type no reader knows is refused by name.
    RunResult unknown =
        run(cli() + " export " +
            shellQuote((corpus / "ace/unsupportedFieldsTestV2007.accdb").string()) + " Test 2>&1");
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.out.find("column 'Unknown"), std::string::npos) << unknown.out;
}

// copy-mdb from .accdb into the older formats: what they can hold arrives value for value; a
// column they cannot hold refuses the whole copy by table and column and leaves no file.
TEST(AceFiles, CopyIntoOlderFormatsOrRefuseByColumn) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const auto dir = processTempDir("velunder-ace-copy");
    std::filesystem::create_directories(dir);
    const auto source = corpus / "ace/testV2007.accdb";
    for (const std::string version : {"2000", "97"}) {
        const auto target = dir / ("testV2007." + version + ".mdb");
        std::filesystem::remove(target);
        RunResult copy =
            run(cli() + " copy-mdb " + shellQuote(source.string()) + " " +
                shellQuote(target.string()) + " --access-version " + version + " 2>&1");
        ASSERT_EQ(copy.status, 0) << copy.out;
        EXPECT_EQ(run(cli() + " check " + shellQuote(target.string()) + " >/dev/null").status, 0);
        for (const auto& table : lines(run(cli() + " tables " + shellQuote(source.string())).out)) {
            EXPECT_EQ(
                run(cli() + " export " + shellQuote(target.string()) + " " + shellQuote(table)).out,
                run(cli() + " export " + shellQuote(source.string()) + " " + shellQuote(table)).out)
                << version << " " << table;
        }
    }
    const std::pair<const char*, const char*> refused[] = {
        {"bigintV2016.accdb", "table 'Table', column 'Numeric' is a Large Number column"},
        {"extDateTestV2019.accdb", "table 'Table1', column 'DateExt' is a Date/Time Extended"},
        {"attachmentsV2016.accdb", "table 'Table1', column 'Attachments' is an attachment"},
        {"calcFieldTestV2010.accdb",
         "table 'Table1', column 'WeeklySalary' is a calculated "
         "decimal"},
    };
    for (const auto& [name, message] : refused) {
        const auto target = dir / (std::string(name) + ".mdb");
        RunResult copy = run(cli() + " copy-mdb " + shellQuote((corpus / "ace" / name).string()) +
                             " " + shellQuote(target.string()) + " 2>&1");
        EXPECT_EQ(copy.status, 1) << name;
        EXPECT_NE(copy.out.find(message), std::string::npos) << copy.out;
        EXPECT_FALSE(std::filesystem::exists(target)) << name;
    }
    std::filesystem::remove_all(dir);
}
