#pragma once

// Running a shell command from a test: quoting its arguments and capturing what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace velunder::test {

struct CommandResult {
    int status = -1;  // exit status; -1 when it could not run or did not exit normally
    std::string out;  // standard output (add " 2>&1" to the command for stderr too)
};

// One word for /bin/sh, whatever the text holds.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

inline CommandResult runCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        return r;
    }
    std::array<char, 65536> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.out.append(buf.data(), n);
    }
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace velunder::test
