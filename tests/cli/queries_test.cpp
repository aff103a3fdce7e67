// velunder-cli queries on every corpus file: one JSON line per saved query, each with its kind,
// parameters and SQL; a file without queries prints nothing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "TestEnv.h"

namespace velunder::test {
namespace {

TEST(QueriesCommand, ListsEveryQueryOfEveryCorpusFile) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const auto& file : corpusFiles(corpus)) {
        SCOPED_TRACE(file.string());
        RunResult r = run(cli() + " queries " + shellQuote(file.string()));
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> out = lines(r.out);
        // mdbtools names the same queries.
        std::string names = run("mdb-queries -L -d '|' " + shellQuote(file.string())).out;
        size_t theirs = 0;
        for (size_t at = 0; (at = names.find('|', at)) != std::string::npos; ++at) {
            ++theirs;
        }
        EXPECT_EQ(out.size(), theirs) << names;
        for (const std::string& line : out) {
            auto j = nlohmann::json::parse(line);
            EXPECT_TRUE(j["sql"].is_string()) << line;
            EXPECT_TRUE(j["parameters"].is_array()) << line;
            EXPECT_NE(j["kind"], "unknown") << line;
        }
        if (file.filename() == "nwind.mdb") {
            ASSERT_EQ(out.size(), 22u);
            auto first = nlohmann::json::parse(out[5]);
            EXPECT_EQ(first["name"], "Employee Sales by Country");
            EXPECT_EQ(first["kind"], "select");
            EXPECT_EQ(first["parameters"], nlohmann::json::parse(
                                               R"([{"name":"Beginning Date","type":"DateTime"},
                                                   {"name":"Ending Date","type":"DateTime"}])"));
        }
    }
}

TEST(QueriesCommand, ListsEveryKindInAnAccess2007File) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    const std::filesystem::path file = corpus / "ace/queryTestV2007.accdb";
    RunResult r = run(cli() + " queries " + shellQuote(file.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> names, kinds;
    for (const std::string& line : lines(r.out)) {
        auto j = nlohmann::json::parse(line);
        names.push_back(j["name"]);
        kinds.push_back(j["kind"]);
    }
    // In catalogue order, as mdbtools lists them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"CrosstabQuery", "DeleteQuery", "MakeTableQuery",
                                        "PassthroughQuery", "SelectQuery", "UnionQuery",
                                        "AppendQuery", "DataDefinitionQuery", "UpdateQuery"}));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"crosstab", "delete", "make-table", "pass-through",
                                        "select", "union", "append", "data-definition", "update"}));
}

TEST(QueriesCommand, MissingFileIsAnError) {
    RunResult r = run(cli() + " queries /nonexistent/file.mdb 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("/nonexistent/file.mdb"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace velunder::test
