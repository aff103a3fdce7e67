// Our export and schema of every real Access file against the independent readers: mdbtools
// (mdb-json, mdb-schema, mdb-tables) for every table, mdb-reader where mdbtools is known wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "CliRun.h"
#include "OracleReaders.h"
#include "TestEnv.h"

using nlohmann::json;
using namespace velunder::test;

namespace {

// Only the exit status counts: the shell's command -v succeeds when it can resolve the name.
bool haveTool(const std::string& tool) {
    return run("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body; inside
// a helper or lambda it would leave only that.
#define REQUIRE_TOOL(t) \
    if (!haveTool(t))   \
    GTEST_SKIP() << t << " is not installed"

// Touches A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
// whole.
std::string lowerAscii(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// Expects well-formed UTF-8: the lead byte alone gives the length of each sequence. The inner loop
// also stops at the end of the string, so a sequence cut short does not read past it.
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte. For C2 81, n is 2 and the mask 0x1F,
        // leaving 2; the next byte adds its low six bits, (2 << 6) | 1 = 0x81.
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Skips whatever is outside the alphabet, so line breaks and '=' do not matter, and drops the bits
// left over at the end. "YQ==" gives 24 and 16, twelve bits in all: the upper eight are 97, 'a',
// and the last four are dropped.
std::string decodeBase64(const std::string& in) {
    static const std::string abc =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        auto pos = abc.find(c);
        if (pos == std::string::npos) {
            continue;
        }
        acc = (acc << 6) | static_cast<uint32_t>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// Also lowers the case, so two GUID texts compare by their digits; braces stay and have to match.
std::string withoutDashes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return lowerAscii(s);
}

// Why a pair of values is accepted, or empty when it is not. Besides equality (numbers as
// numbers), three shapes are mdbtools' own faults, each pinned against mdb-reader below.
std::string agree(const json& ours, const json& theirs, const std::string& type) {
    // Null agrees with null alone. A key that mdb-json left out reaches this point as null too, so
    // a value lost on either side is a disagreement.
    if (ours.is_null() || theirs.is_null()) {
        return ours.is_null() && theirs.is_null() ? "equal" : "";
    }
    // A reader may write a boolean as a number, where anything but 0 counts as true. Text is
    // refused even if it spells the same value.
    if (ours.is_boolean()) {
        bool b = theirs.is_boolean() ? theirs.get<bool>()
                                     : theirs.is_number() && theirs.get<double>() != 0;
        return (theirs.is_boolean() || theirs.is_number()) && b == ours.get<bool>() ? "equal" : "";
    }
    if (ours.is_number() && theirs.is_number()) {
        double a = ours.get<double>();
        double b = theirs.get<double>();
        // The tools may print a different number of digits for the same stored float, so both
        // sides are rounded back to float first: 444.555 and 444.554993 are the same Single,
        // though not the same double.
        if (type == "Single") {
            return static_cast<float>(a) == static_cast<float>(b) ? "equal" : "";
        }
        return a == b ? "equal" : "";
    }
    // Compares the decoded bytes, so base64 that differs only in line breaks or padding is still
    // equal.
    if (ours.is_object() && theirs.is_object()) {
        return decodeBase64(ours.value("$binary", "")) == decodeBase64(theirs.value("$binary", ""))
                   ? "equal"
                   : "";
    }
    if (ours.is_string() && theirs.is_string()) {
        const std::string a = ours.get<std::string>();
        const std::string b = theirs.get<std::string>();
        if (a == b) {
            return "equal";
        }
        // The fixed-width form sorts as time does, so a text comparison is enough. Day 0,
        // 1899-12-30, still falls under the excuse; 1899-12-31 00:00:00 does not, being longer
        // than the bound.
        if (type == "DateTime" && b == "1900-01-00 00:00:00" && a < "1899-12-31") {
            return "mdbtools cannot print dates before 1900";
        }
        if (type == "Text" || type == "Memo") {
            auto ca = codePoints(a);
            auto cb = codePoints(b);
            // The excuse needs equal length and a '?' only where ours has U+0080 to U+009F:
            // "AA?AA" passes for AA, U+0081, AA, but a '?' in place of any other character is a
            // real difference.
            bool onlyC1 = ca.size() == cb.size();
            for (size_t i = 0; onlyC1 && i < ca.size(); ++i) {
                onlyC1 = ca[i] == cb[i] || (cb[i] == U'?' && ca[i] >= 0x80 && ca[i] <= 0x9F);
            }
            if (onlyC1) {
                return "mdbtools turns cp1252's unassigned bytes into '?'";
            }
        }
    }
    if (type == "Replication ID" && ours.is_string() && theirs.is_object()) {
        // mdb-json prints a GUID as the base64 of its text, with one dash missing.
        if (withoutDashes(ours.get<std::string>()) ==
            withoutDashes(decodeBase64(theirs.value("$binary", "")))) {
            return "mdbtools prints GUIDs as binary text";
        }
    }
    // Values of different JSON kinds end up here as well, such as a number against its text. The
    // mdb-reader test depends on this and then applies its own rules to such pairs.
    return "";
}

struct TableInfo {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;  // name, type
};

// Keeps the columns in schema order, which the export test uses as the expected key order. The
// type names are the strings that agree() tests for.
std::vector<TableInfo> ourTables(const json& schema) {
    std::vector<TableInfo> out;
    for (const auto& t : schema["tables"]) {
        TableInfo ti;
        ti.name = t["name"];
        for (const auto& c : t["columns"]) {
            ti.columns.emplace_back(c["name"], c["type"]);
        }
        out.push_back(ti);
    }
    return out;
}

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed run
// the parse still goes ahead, and throws if the output is not JSON.
json schemaOf(const std::filesystem::path& f) {
    RunResult r = run(cli() + " schema " + shellQuote(f.string()));
    EXPECT_EQ(r.status, 0) << f;
    return json::parse(r.out);
}

}  // namespace

// Rows are paired by position, not by key, so both tools have to deliver a table in the same
// order. Values accepted for a reason other than equality are tallied by that reason and printed
// at the end, which makes a sudden rise visible.
TEST(OracleCompare, ExportEqualsMdbJsonForEveryTable) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    REQUIRE_TOOL("mdb-json");
    std::map<std::string, int> excused;
    size_t rows = 0;
    for (const auto& f : corpusFiles(corpus)) {
        for (const auto& t : ourTables(schemaOf(f))) {
            std::string where = f.filename().string() + " [" + t.name + "]";
            RunResult ours =
                run(cli() + " export " + shellQuote(f.string()) + " " + shellQuote(t.name));
            // The -T format makes mdb-json spell dates as our export does; otherwise equal dates
            // would differ as text.
            RunResult theirs = run("mdb-json -T '%Y-%m-%d %H:%M:%S' " + shellQuote(f.string()) +
                                   " " + shellQuote(t.name));
            ASSERT_EQ(ours.status, 0) << where;
            auto a = lines(ours.out);
            auto b = lines(theirs.out);
            // Has to stop the test, not just record a failure, since the loop indexes b with the
            // positions of a.
            ASSERT_EQ(a.size(), b.size()) << where << ": row count";
            for (size_t i = 0; i < a.size(); ++i) {
                // ordered_json keeps the keys as written. Plain json sorts them by name, which
                // would make the key order check below meaningless.
                auto ra = nlohmann::ordered_json::parse(a[i]);
                // With exceptions turned off, a bad line comes back as a discarded value, so the
                // failure can name the file, the table and the row.
                json rb = json::parse(b[i], nullptr, false);
                ASSERT_FALSE(rb.is_discarded())
                    << where << " row " << i << ": mdb-json wrote " << b[i];
                // Keys in column order; mdb-json leaves out nulls.
                std::vector<std::string> keys;
                for (auto it = ra.begin(); it != ra.end(); ++it) {
                    keys.push_back(it.key());
                }
                // Our export writes nulls out, so each row has to carry as many keys as the table
                // has columns.
                ASSERT_EQ(keys.size(), t.columns.size()) << where;
                for (size_t k = 0; k < keys.size(); ++k) {
                    ASSERT_EQ(keys[k], t.columns[k].first) << where << ": key order";
                    // A missing key becomes null, which agree() accepts only if ours is null as
                    // well.
                    json theirsValue = rb.contains(keys[k]) ? rb[keys[k]] : json();
                    std::string why = agree(json(ra[keys[k]]), theirsValue, t.columns[k].second);
                    EXPECT_FALSE(why.empty())
                        << where << " row " << i << " column " << keys[k] << ": ours "
                        << ra[keys[k]].dump() << ", mdb-json " << theirsValue.dump();
                    if (why != "equal") {
                        ++excused[why];
                    }
                }
                ++rows;
            }
        }
    }
    // Without a lower bound, a corpus that yields few or no rows would pass with hardly anything
    // compared.
    EXPECT_GT(rows, 6000u);
    for (const auto& [why, n] : excused) {
        std::printf("excused %d values: %s\n", n, why.c_str());
    }
}

// Pins single known rows instead of whole tables. For each excuse that agree() grants mdbtools, a
// value is checked against mdb-reader, and where mdb-reader differs too, its own answer is pinned
// beside ours.
TEST(OracleCompare, DisagreementsWithMdbtoolsSettledByMdbReader) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    REQUIRE_TOOL("node");
    const std::string dump = std::string(VELUNDER_SOURCE_DIR) + "/tests/oracle/mdb-reader-dump.mjs";
    VELUNDER_REQUIRE_ORACLE();
    const auto file = (corpus / "jet3/testIndexCodesV1997.mdb").string();
    // Keys the rows by their "name" column and keeps only "data", so a check can address a row
    // directly, whatever its position. Of two rows with the same name the later one would win.
    auto rowsOf = [&](const std::string& cmd) {
        std::map<std::string, json> byName;
        for (const auto& l : lines(run(cmd).out)) {
            json j = json::parse(l);
            byName[j["name"]] = j["data"];
        }
        return byName;
    };
    auto ours = [&](const std::string& t) {
        return rowsOf(cli() + " export " + shellQuote(file) + " " + t);
    };
    auto reader = [&](const std::string& t) {
        // TZ=UTC keeps the times that node prints independent of the time zone of the machine.
        return rowsOf("TZ=UTC node " + shellQuote(dump) + " " + shellQuote(file) + " " + t);
    };

    // Byte 0x81 is unassigned in cp1252: Windows maps it to U+0081, mdb-reader to U+FFFD,
    // mdbtools to '?'. We keep the byte's identity.
    auto text = ours("Table1");
    auto textReader = reader("Table1");
    // The literal is split because a hex escape takes in as many hex digits as follow: joined up,
    // \x81AA would be read as one escape. C2 81 is U+0081 in UTF-8.
    EXPECT_EQ(text["row129"],
              "AA\xC2\x81"
              "AA");
    EXPECT_EQ(textReader["row129"],
              "AA\xEF\xBF\xBD"
              "AA");
    // A row on which both readers agree, to show that the difference above comes from that byte
    // and not from the table as a whole.
    EXPECT_EQ(text["row103"], textReader["row103"]);

    // GUIDs: mdbtools prints binary; mdb-reader agrees with our value.
    auto guid = ours("Table13");
    auto guidReader = reader("Table13");
    // With no rows the loop below would check nothing and pass.
    ASSERT_FALSE(guid.empty());
    // Ours carries braces and mdb-reader's text does not, so they are added before comparing.
    for (const auto& [name, v] : guid) {
        EXPECT_EQ(withoutDashes(v.get<std::string>()),
                  "{" + withoutDashes(guidReader[name].get<std::string>()) + "}")
            << name;
    }

    // Dates before 1900: mdbtools prints "1900-01-00". Jet keeps the time of day positive even
    // for negative day numbers (-1.1 is 1899-12-29 02:24); mdb-reader subtracts instead, so it
    // agrees with us on whole days and on non-negative values only.
    auto dates = ours("Table6");
    auto datesReader = reader("Table6");
    // From -1.1 ours takes day -1, 1899-12-29, and adds 0.1 day, 2:24. Subtracting 1.1 days from
    // the midnight of 1899-12-30 gives 21:36 on the 28th instead.
    EXPECT_EQ(dates["row19"], "1899-12-29 02:24:00");
    EXPECT_EQ(datesReader["row19"], "1899-12-28 21:36:00");
    EXPECT_EQ(dates["row14"], "1899-09-27 10:19:15");
    EXPECT_EQ(dates["row0"], datesReader["row0"]);
}

// Stricter than the mdb-json test: only "equal" passes from agree(), since its other reasons
// describe mdbtools. The differences mdb-reader is known for are handled one by one below, each
// tied to a column type.
TEST(OracleCompare, ExportEqualsMdbReaderForEveryTable) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    REQUIRE_TOOL("node");
    const std::string dump = std::string(VELUNDER_SOURCE_DIR) + "/tests/oracle/mdb-reader-dump.mjs";
    VELUNDER_REQUIRE_ORACLE();
    size_t compared = 0;
    for (const auto& f : corpusFiles(corpus)) {
        for (const auto& t : ourTables(schemaOf(f))) {
            std::string where = f.filename().string() + " [" + t.name + "]";
            auto a = lines(
                run(cli() + " export " + shellQuote(f.string()) + " " + shellQuote(t.name)).out);
            auto b = lines(run("TZ=UTC node " + shellQuote(dump) + " " + shellQuote(f.string()) +
                               " " + shellQuote(t.name) + " 2>/dev/null")
                               .out);
            ASSERT_EQ(a.size(), b.size()) << where;
            for (size_t i = 0; i < a.size(); ++i) {
                json ra = json::parse(a[i]);
                json rb = json::parse(b[i]);
                for (const auto& [name, type] : t.columns) {
                    // Looked up by name, so key order plays no part here. A key missing on either
                    // side reads as null, and so has to meet a null on the other.
                    const json& x = ra[name];
                    const json& y = rb[name];
                    bool ok = agree(x, y, type) == "equal";
                    if (!ok && type == "Replication ID" && x.is_string() && y.is_string()) {
                        ok = withoutDashes(x.get<std::string>()) ==
                             "{" + withoutDashes(y.get<std::string>()) + "}";
                    }
                    // mdb-reader may give these types as text, which agree() refuses against our
                    // number. Both are compared as doubles, so "3.5000" and 3.5 match.
                    if (!ok && (type == "Currency" || type == "Numeric") && y.is_string()) {
                        ok = x.is_number() && std::stod(y.get<std::string>()) == x.get<double>();
                    }
                    // The bound leaves day 0 out: "1899-12-30 00:00:00" is longer than it and so
                    // sorts after it. From that day on, the values have to match exactly.
                    if (!ok && type == "DateTime" && x.is_string() &&
                        x.get<std::string>() < "1899-12-30") {
                        ok = true;  // mdb-reader's negative dates, settled in the test above
                    }
                    // One U+FFFD anywhere in mdb-reader's text excuses the whole value, so the
                    // rest of that text is not compared here.
                    if (!ok && type == "Text" && y.is_string() &&
                        y.get<std::string>().find("\xEF\xBF\xBD") != std::string::npos) {
                        ok = true;  // unassigned cp1252 bytes, settled above
                    }
                    EXPECT_TRUE(ok) << where << " row " << i << " column " << name << ": ours "
                                    << x.dump() << ", mdb-reader " << y.dump();
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 6000u);
}

// Takes two runs of mdb-schema per file: the Access dialect for tables and columns, the PostgreSQL
// dialect for indexes. Our JSON schema is rewritten into the same strings, so a mismatch shows
// both spellings side by side.
TEST(OracleCompare, SchemaAgreesWithMdbSchema) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    REQUIRE_TOOL("mdb-schema");
    const std::regex tableLine(R"(^CREATE TABLE \[(.*)\]$)");
    // The second group is lazy, so a closing comma stays out while one inside remains: "Numeric
    // (18, 4)," is captured as "Numeric (18, 4)".
    const std::regex columnLine(R"(^\t\[(.*)\]\t\t\t(.*?),?\s*$)");
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex indexLine(R"re(^CREATE (UNIQUE )?INDEX "(.*)" ON "(.*)" \((.*)\);$)re");
    const std::regex pkLine(
        R"re(^ALTER TABLE "(.*)" ADD CONSTRAINT ".*" PRIMARY KEY \((.*)\);$)re");
    for (const auto& f : corpusFiles(corpus)) {
        const std::string where = f.filename().string();
        json schema = schemaOf(f);
        bool jet3 = schema["format"]["version"] == "Jet3";

        // Tables, column types, sizes and nullability: the Access dialect.
        std::vector<std::string> theirTables;
        std::map<std::string, std::vector<std::string>> theirColumns;
        // Column lines do not name their table, so they go to the latest CREATE TABLE seen; those
        // before the first are ignored.
        std::string current;
        for (const auto& l :
             lines(run("mdb-schema --not-null " + shellQuote(f.string()) + " access 2>/dev/null")
                       .out)) {
            std::smatch m;
            if (std::regex_match(l, m, tableLine)) {
                current = m[1];
                theirTables.push_back(current);
            } else if (!current.empty() && std::regex_match(l, m, columnLine)) {
                theirColumns[current].push_back(std::string(m[1]) + " " + std::string(m[2]));
            }
        }
        std::vector<std::string> ourTableNames;
        for (const auto& t : schema["tables"]) {
            ourTableNames.push_back(t["name"]);
            std::vector<std::string> cols;
            for (const auto& c : t["columns"]) {
                std::string type = c["type"];
                // Only type names that mdb-schema spells differently need an entry; a type not
                // found here is used as it stands.
                std::map<std::string, std::string> names = {{"OLE", "OLE"},
                                                            {"Memo", "Memo/Hyperlink"}};
                std::string s =
                    std::string(c["name"]) + " " + (names.count(type) ? names[type] : type);
                if (type == "Text" || type == "Memo" || type == "OLE") {
                    unsigned length = c["length"];
                    // A column whose length is 0 is expected as (255); otherwise the number shown
                    // is our size, not our length.
                    s += " (" + std::to_string(length == 0 ? 255 : c["size"].get<unsigned>()) + ")";
                } else if (type == "Numeric") {
                    s += " (" + std::to_string(c["precision"].get<int>()) + ", " +
                         std::to_string(c["scale"].get<int>()) + ")";
                }
                if (!c["nullable"].get<bool>()) {
                    s += " NOT NULL";
                }
                cols.push_back(s);
            }
            EXPECT_EQ(cols, theirColumns[t["name"]]) << where << " [" << t["name"] << "]";
        }
        // Both are vectors, so the tables have to come in the same order, not just be the same
        // set. mdb-tables then has to give that same list.
        EXPECT_EQ(ourTableNames, theirTables) << where;
        std::vector<std::string> listed = lines(run("mdb-tables -1 " + shellQuote(f.string())).out);
        EXPECT_EQ(ourTableNames, listed) << where << ": mdb-tables";
        (void)jet3;

        // Indexes: the PostgreSQL dialect prints them (foreign-key entries left out).
        std::map<std::string, std::set<std::string>> theirIndexes;
        for (const auto& l : lines(run("mdb-schema --indexes --no-relations " +
                                       shellQuote(f.string()) + " postgres 2>/dev/null")
                                       .out)) {
            std::smatch m;
            if (std::regex_match(l, m, indexLine)) {
                theirIndexes[m[3]].insert(std::string(m[1].matched ? "unique " : "") +
                                          std::string(m[2]) + " (" + std::string(m[4]) + ")");
            } else if (std::regex_match(l, m, pkLine)) {
                theirIndexes[m[1]].insert("primary key (" + std::string(m[2]) + ")");
            }
        }
        for (const auto& t : schema["tables"]) {
            // The PostgreSQL dialect prints names in lower case, so ours are lowered both for the
            // lookup and inside the strings.
            std::string table = lowerAscii(t["name"]);
            std::set<std::string> ours;
            for (const auto& i : t["indexes"]) {
                // Matches --no-relations, which keeps these entries out of the other side.
                if (i["foreignKey"].get<bool>()) {
                    continue;
                }
                std::string cols;
                for (const auto& c : i["columns"]) {
                    cols += (cols.empty() ? "" : ", ") + ("\"" + lowerAscii(c["name"]) + "\"");
                    // DESC is expected on ordinary indexes only: a PRIMARY KEY constraint in
                    // PostgreSQL takes a plain column list.
                    if (c["order"] == "desc" && !i["primaryKey"].get<bool>()) {
                        cols += " DESC";
                    }
                }
                if (i["primaryKey"].get<bool>()) {
                    ours.insert("primary key (" + cols + ")");
                } else {
                    // Rebuilds the name mdb-schema makes up from table and index: a unique
                    // DataIndex on column data of TableUnique1_temp becomes: unique
                    // tableunique1_temp_dataindex_idx ("data").
                    ours.insert(std::string(i["unique"].get<bool>() ? "unique " : "") + table +
                                "_" + lowerAscii(i["name"]) + "_idx (" + cols + ")");
                }
            }
            // An empty column list, "()", marks an index mdbtools could not resolve. It excuses
            // the table only in the one file known for it; in any other the comparison goes ahead
            // and fails.
            bool mdbtoolsLost =
                std::any_of(theirIndexes[table].begin(), theirIndexes[table].end(),
                            [](const std::string& s) { return s.find("()") != std::string::npos; });
            if (mdbtoolsLost && where == "testIndexPropertiesV2000.mdb") {
                continue;  // mdbtools cannot resolve these index columns; pinned in the next test
            }
            EXPECT_EQ(ours, theirIndexes[table]) << where << " [" << t["name"] << "]";
        }
    }
}

// mdb-schema prints these indexes with no columns and without UNIQUE ("can't find column with
// internal id ..."). The columns we read exist in each table and the flags match what the
// tables were made to test (their names say it), so ours are taken as right.
TEST(OracleCompare, IndexesMdbtoolsCannotResolve) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    json schema = schemaOf(corpus / "jet4/testIndexPropertiesV2000.mdb");
    std::map<std::string, std::string> expected = {
        {"TableIgnoreNulls2", "DataIndex(data1,data2) ignoreNulls"},
        {"TableIgnoreNulls2_temp", "DataIndex(data1,data2) ignoreNulls"},
        {"TableUnique1_temp", "DataIndex(data) unique"},
        {"TableUnique2_temp", "DataIndex(data1,data2) unique"},
    };
    for (const auto& t : schema["tables"]) {
        auto it = expected.find(t["name"]);
        if (it == expected.end()) {
            continue;
        }
        std::vector<std::string> got;
        for (const auto& i : t["indexes"]) {
            std::string cols;
            for (const auto& c : i["columns"]) {
                cols += (cols.empty() ? "" : ",") + std::string(c["name"]);
            }
            // Builds the short form used in the map above, for example "DataIndex(data1,data2)
            // ignoreNulls". The flags are added in a fixed order, unique before ignoreNulls.
            std::string d = std::string(i["name"]) + "(" + cols + ")";
            if (i["primaryKey"].get<bool>()) {
                // The primary key is checked on the spot and kept out of got, which is then left
                // with the other indexes only.
                EXPECT_EQ(d, "PrimaryKey(row)");
                EXPECT_TRUE(i["required"].get<bool>());
                continue;
            }
            EXPECT_FALSE(i["required"].get<bool>());
            d += i["unique"].get<bool>() ? " unique" : "";
            d += i["ignoreNulls"].get<bool>() ? " ignoreNulls" : "";
            got.push_back(d);
        }
        // Comparing with a list of one also fails if the table has a further index or lacks the
        // expected one.
        EXPECT_EQ(got, std::vector<std::string>{it->second}) << it->first;
        // Each table found is struck off, so a name still in the map after the loop is a table the
        // schema did not list. The erase comes last because it invalidates the iterator.
        expected.erase(it);
    }
    EXPECT_TRUE(expected.empty());
}
