#pragma once

// What the test run provides: the throwaway MariaDB server (scripts/mariadb-sandbox.sh exports
// VELUNDER_TEST_MYSQL_*) and the folder of Access-written sample files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velunder::test {

struct ServerSettings {
    std::string host;
    int port = 3306;
    std::string user;
    std::string password;
    std::string socket;
};

inline std::string envOr(const char* name, const std::string& fallback = {}) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : fallback;
}

// The test server, or nothing when the run has none. With VELUNDER_REQUIRE_SERVER=1 (set by the
// test command) a missing server is a failure, so server tests can never be skipped silently in CI.
inline std::optional<ServerSettings> testServer() {
    if (envOr("VELUNDER_TEST_MYSQL_HOST").empty()) {
        return std::nullopt;
    }
    ServerSettings s;
    s.host = envOr("VELUNDER_TEST_MYSQL_HOST");
    s.port = std::stoi(envOr("VELUNDER_TEST_MYSQL_PORT", "3306"));
    s.user = envOr("VELUNDER_TEST_MYSQL_USER", "root");
    s.password = envOr("VELUNDER_TEST_MYSQL_PASSWORD");
    s.socket = envOr("VELUNDER_TEST_MYSQL_SOCKET");
    return s;
}

inline bool serverRequired() {
    return envOr("VELUNDER_REQUIRE_SERVER") == "1";
}

#define VELUNDER_REQUIRE_TEST_SERVER(var)                                                 \
    auto var##_opt = ::velunder::test::testServer();                                      \
    if (!var##_opt) {                                                                     \
        if (::velunder::test::serverRequired()) {                                         \
            FAIL() << "VELUNDER_REQUIRE_SERVER=1 but no test server is configured";       \
        }                                                                                 \
        GTEST_SKIP() << "no test MariaDB server (run the tests through scripts/test.sh)"; \
    }                                                                                     \
    const ::velunder::test::ServerSettings& var = *var##_opt

// A folder of this test process's own under the system's temporary folder, made on first use and
// removed with what it holds when the process ends: several test runs may share a machine, so a
// fixed name would let one run delete another's files.
inline std::filesystem::path processTempDir(const std::string& name) {
    struct Owned {
        std::filesystem::path path;
        ~Owned() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static std::map<std::string, Owned> dirs;
    // Made in place: a temporary Owned copied into the map would remove the folder as it goes.
    auto [it, fresh] = dirs.try_emplace(name);
    if (fresh) {
        it->second.path =
            std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    }
    std::filesystem::create_directories(it->second.path);
    return it->second.path;
}

// A path in this process's temporary folder `dir` (see processTempDir) where nothing is yet.
inline std::filesystem::path freshTempPath(const std::string& dir, const std::string& name) {
    auto path = processTempDir(dir) / name;
    std::filesystem::remove_all(path);
    return path;
}

// A file's bytes; none when it cannot be read.
inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample Access files: the folder VELUNDER_CORPUS_DIR names, else ../shared/corpus beside
// the source folder.
inline std::filesystem::path corpusDir() {
    return envOr("VELUNDER_CORPUS_DIR", VELUNDER_DEFAULT_CORPUS_DIR);
}

inline std::string corpusAbsent(const std::filesystem::path& dir) {
    return "needs the sample Access files, and there is no folder " + dir.string() +
           ": set VELUNDER_CORPUS_DIR to the corpus folder (the one holding jet3/ and jet4/)";
}

#define VELUNDER_REQUIRE_CORPUS(var)                                 \
    const std::filesystem::path var = ::velunder::test::corpusDir(); \
    if (!std::filesystem::is_directory(var)) {                       \
        GTEST_SKIP() << ::velunder::test::corpusAbsent(var);         \
    }

}  // namespace velunder::test
