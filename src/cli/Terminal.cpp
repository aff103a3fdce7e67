/*
 * Reads a secret from the controlling terminal, which works even when standard input and output
 * are redirected. SilentTerminal opens /dev/tty and turns echo off for its lifetime; askSecret()
 * holds one while it writes the prompt and reads the line, and the destructor puts the old
 * settings back even when an exception passes. addSecretPromptFlag() just records that a secret is
 * wanted; asking for it is a separate call.
 */
#include "cli/Terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "common/Exception.h"

namespace velunder::cli {

namespace {

// The controlling terminal, with echo off while it is held.
class SilentTerminal {
  public:
    explicit SilentTerminal(const std::string& noTerminal)
        : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw Exception(noTerminal);
        }
        if (::tcgetattr(fd_, &saved_) == 0) {
            termios silent = saved_;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // The destructor restores the settings only if this change was accepted. TCSAFLUSH
            // also discards input typed before the prompt appears.
            restore_ = ::tcsetattr(fd_, TCSAFLUSH, &silent) == 0;
        }
    }
    ~SilentTerminal() {
        if (restore_) {
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
        ::close(fd_);
    }
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;

    void write(std::string_view text) {
        // One write may take just part of the text, so the rest is sent again; an error gives up
        // without throwing.
        while (!text.empty()) {
            ssize_t n = ::write(fd_, text.data(), text.size());
            if (n <= 0) {
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::string readLine() {
        std::string line;
        char c = 0;
        while (::read(fd_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        // A line ending in CR LF would otherwise leave the CR in the secret: "abc\r" becomes
        // "abc".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

  private:
    int fd_;
    termios saved_{};
    bool restore_ = false;
};

}  // namespace

// `ask` is captured by reference and set during parsing, so the caller's variable must outlive the
// parse.
CLI::Option* addSecretPromptFlag(CLI::App& command, const std::string& names, bool& ask,
                                 const std::string& description, const std::string& refusal) {
    // Taking an optional value only to refuse it, without repeating it.
    return command
        .add_option_function<std::string>(
            names, [&ask](const std::string&) { ask = true; }, description)
        ->expected(0, 1)
        ->type_name("")
        ->check(CLI::Validator(
            [refusal](std::string& value) -> std::string {
                // CLI11 takes an empty return as a passed check and other text as the error to
                // report.
                if (value.empty()) {
                    return {};
                }
                value.clear();
                return refusal;
            },
            ""));
}

std::string askSecret(const std::string& prompt, const std::string& noTerminal) {
    SilentTerminal tty(noTerminal);
    tty.write(prompt);
    std::string secret = tty.readLine();
    // With echo off the user's Enter does not show, so the line is ended here.
    tty.write("\n");
    return secret;
}

}  // namespace velunder::cli
