#pragma once

// The independent readers that check files our engine writes: mdbtools' command-line tools and
// the npm package mdb-reader (tests/oracle). Each returns what the tool printed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellCommand.h"

namespace velunder::test::oracle {

using test::CommandResult;
using test::runCommand;
using test::shellQuote;

inline std::filesystem::path oracleScript() {
    return std::filesystem::path(VELUNDER_SOURCE_DIR) / "tests/oracle/mdb-reader-dump.mjs";
}

inline bool oracleInstalled() {
    return std::filesystem::is_directory(std::filesystem::path(VELUNDER_SOURCE_DIR) /
                                         "tests/oracle/node_modules/mdb-reader");
}

#define VELUNDER_REQUIRE_ORACLE()                                                   \
    if (!::velunder::test::oracle::oracleInstalled()) {                             \
        GTEST_SKIP() << "mdb-reader is not installed (run npm ci in tests/oracle)"; \
    }

inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> rows;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos) {
            rows.push_back(nlohmann::json::parse(text.substr(pos, end - pos)));
        }
        pos = end + 1;
    }
    return rows;
}

// Rows of `table` as mdb-reader sees them (dates in UTC, the shape of our export).
inline std::vector<nlohmann::json> mdbReaderRows(const std::filesystem::path& file,
                                                 const std::string& table) {
    auto r = runCommand("TZ=UTC node " + shellQuote(oracleScript().string()) + " " +
                        shellQuote(file.string()) + " " + shellQuote(table));
    EXPECT_EQ(r.status, 0) << "mdb-reader failed on " << file << " table " << table;
    return jsonLines(r.out);
}

// Every user table as mdb-reader reads it, in one run: {"table": NAME}, then its rows, for each.
// `password` opens an encrypted file.
inline std::string mdbReaderAllTables(const std::filesystem::path& file,
                                      const std::string& password = {}) {
    const std::string env =
        password.empty() ? "" : "VELUNDER_ACCESS_PASSWORD=" + shellQuote(password) + " ";
    auto r = runCommand(env + "TZ=UTC node " + shellQuote(oracleScript().string()) + " " +
                        shellQuote(file.string()) + " --all");
    EXPECT_EQ(r.status, 0) << "mdb-reader failed on " << file;
    return r.out;
}

// The columns of `table` as mdb-reader describes them (name, type, size, fixedLength, ...).
inline std::vector<nlohmann::json> mdbReaderColumns(const std::filesystem::path& file,
                                                    const std::string& table) {
    auto r = runCommand("TZ=UTC node " + shellQuote(oracleScript().string()) + " " +
                        shellQuote(file.string()) + " " + shellQuote(table) + " --columns");
    EXPECT_EQ(r.status, 0) << "mdb-reader failed on " << file << " table " << table;
    return jsonLines(r.out);
}

// User table names as mdb-reader lists them.
inline std::string mdbReaderTables(const std::filesystem::path& file) {
    auto r = runCommand("TZ=UTC node " + shellQuote(oracleScript().string()) + " " +
                        shellQuote(file.string()));
    EXPECT_EQ(r.status, 0) << "mdb-reader failed on " << file;
    return r.out;
}

// Rows as mdbtools' mdb-json prints them.
inline std::vector<nlohmann::json> mdbJsonRows(const std::filesystem::path& file,
                                               const std::string& table) {
    auto r = runCommand("mdb-json " + shellQuote(file.string()) + " " + shellQuote(table));
    EXPECT_EQ(r.status, 0) << "mdb-json failed on " << file << " table " << table;
    return jsonLines(r.out);
}

inline std::string mdbTool(const std::string& tool, const std::filesystem::path& file,
                           const std::string& args = {}) {
    auto r = runCommand(tool + " " + shellQuote(file.string()) + (args.empty() ? "" : " " + args));
    EXPECT_EQ(r.status, 0) << tool << " failed on " << file;
    return r.out;
}

}  // namespace velunder::test::oracle
