/*
 * Runs command lines through the shell and turns their output into values that tests can compare.
 * A test quotes its paths with shellQuote, puts them after cli(), passes the whole to run and
 * splits the captured text with lines; corpusFiles supplies sorted input files. Only standard
 * output is captured, so a command that should show its messages needs 2>&1.
 */
#pragma once

// Runs a shell command for a test and captures its standard output and exit status.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace velunder::test {

struct RunResult {
    std::string out;
    // Stays -1 if the shell could not be started; run also sets -1 when it did not exit normally.
    int status = -1;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q.push_back(c);
        }
    }
    return q + "'";
}

inline RunResult run(const std::string& command) {
    RunResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        return r;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& corpus) {
    std::vector<std::filesystem::path> files;
    for (const char* sub : {"jet3", "jet4"}) {
        if (!std::filesystem::is_directory(corpus / sub)) {
            continue;
        }
        for (const auto& e : std::filesystem::directory_iterator(corpus / sub)) {
            if (e.path().extension() == ".mdb") {
                files.push_back(e.path());
            }
        }
    }
    // Directory iteration has no defined order.
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string cli() {
    return shellQuote(VELUNDER_CLI);
}

}  // namespace velunder::test
