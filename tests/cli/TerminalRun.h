#pragma once

// Runs a command on a terminal of its own (a pseudo-terminal), as a user at a terminal does, and
// types an answer when it asks.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "CliRun.h"

namespace velunder::test {

// Once the command has shown `prompt`, `answer` and Enter are typed. The output is all the
// terminal showed, the typed answer included if the command let it be echoed. Gives up after
// 60 seconds without output.
inline RunResult runOnTerminal(const std::string& command, const std::string& prompt,
                               const std::string& answer) {
    RunResult r;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return r;
    }
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool answered = false;
    char buf[4096];
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, 60'000) <= 0) {
            break;
        }
        const ssize_t n = ::read(terminal, buf, sizeof buf);
        if (n <= 0) {
            break;  // the command has ended and closed the terminal
        }
        r.out.append(buf, static_cast<size_t>(n));
        if (!answered && r.out.find(prompt) != std::string::npos) {
            const std::string typed = answer + "\n";
            answered =
                ::write(terminal, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace velunder::test
