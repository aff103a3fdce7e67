#pragma once

// Runs a shell command for a test and captures its standard output and exit status.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellCommand.h"

namespace velunder::test {

using RunResult = CommandResult;

inline RunResult run(const std::string& command) {
    return runCommand(command);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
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
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string cli() {
    return shellQuote(VELUNDER_CLI);
}

}  // namespace velunder::test
