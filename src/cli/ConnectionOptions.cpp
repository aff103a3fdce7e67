#include "cli/ConnectionOptions.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "common/Exception.h"
#include "converter/DataAbstract.h"

namespace velunder::cli {

namespace {

// The controlling terminal, with echo off while it is held.
class SilentTerminal {
  public:
    SilentTerminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw Exception(
                "There is no terminal to ask for the password (-p); set MYSQL_PWD instead");
        }
        if (::tcgetattr(fd_, &saved_) == 0) {
            termios silent = saved_;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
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

// Checked on the text, so "abc" and "3306x" are named as what they are: not a port number.
CLI::Validator portNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            bool digits = !text.empty() && text.size() <= 5 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(text) < 1 || std::stoi(text) > 65535) {
                return "port must be a number from 1 to 65535, not '" + text + "'";
            }
            return {};
        },
        "PORT");
}

std::string promptForPassword() {
    SilentTerminal tty;
    tty.write("Enter password: ");
    std::string password = tty.readLine();
    tty.write("\n");
    return password;
}

}  // namespace

void ConnectionOptions::addTo(CLI::App& command) {
    command.add_option("--host", host, "MySQL server host")->capture_default_str();
    command.add_option("--port", port, "MySQL server TCP port")
        ->check(portNumber())
        ->capture_default_str();
    command.add_option("--user", user, "MySQL user name")->capture_default_str();
    command.add_option("--socket", socket, "Unix socket of a local server");
    // Taking an optional value only to refuse it: "-psecret" is how other MySQL clients are
    // used, and the refusal must not repeat the password.
    command
        .add_option_function<std::string>(
            "-p,--password", [this](const std::string&) { promptPassword = true; },
            "Ask for the password on the terminal (otherwise MYSQL_PWD is used)")
        ->expected(0, 1)
        ->type_name("")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (value.empty()) {
                    return {};
                }
                value.clear();
                return "a password is never given on the command line: use -p alone to be "
                       "asked for it, or set MYSQL_PWD";
            },
            ""));
}

void ConnectionOptions::applyTo(TDataModAbstract& module) const {
    std::string password;
    if (promptPassword) {
        password = promptForPassword();
    } else if (const char* env = std::getenv("MYSQL_PWD")) {
        password = env;
    }
    module.SetHostName(host);
    module.SetPort(port);
    module.SetUserName(user);
    module.SetPassword(password);
    module.TheSqlConnection.setSocket(socket);
}

}  // namespace velunder::cli
