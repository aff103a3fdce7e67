/*
 * Offers the MySQL connection options on a command and carries their values into a converter
 * module. addTo binds the fields to the parser, so applyTo must run after parsing; it adds the
 * password, which is not an option value. announceCluster is separate and only reports what the
 * module's connection knows of its cluster.
 */
#include "cli/ConnectionOptions.h"

#include <fmt/core.h>

#include <cstdlib>

#include "cli/Terminal.h"
#include "module/DataAbstract.h"

namespace velunder::cli {

namespace {

// Checked on the text, so "abc" and "3306x" are named as what they are: not a port number.
CLI::Validator portNumber() {
    // CLI11 takes an empty return as valid and a text as the error message.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // The length limit keeps std::stoi within int: "99999" is converted and fails the
            // range, while "123456" is refused without being converted.
            bool digits = !text.empty() && text.size() <= 5 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(text) < 1 || std::stoi(text) > 65535) {
                return "port must be a number from 1 to 65535, not '" + text + "'";
            }
            return {};
        },
        "PORT");
}

}  // namespace

void ConnectionOptions::addTo(CLI::App& command) {
    command.add_option("--host", host, "MySQL server host")->capture_default_str();
    command.add_option("--port", port, "MySQL server TCP port")
        ->check(portNumber())
        ->capture_default_str();
    command.add_option("--user", user, "MySQL user name")->capture_default_str();
    command.add_option("--socket", socket, "Unix socket of a local server");
    addSecretPromptFlag(command, "-p,--password", promptPassword,
                        "Ask for the password on the terminal (otherwise MYSQL_PWD is used)",
                        "a password is never given on the command line: use -p alone to be "
                        "asked for it, or set MYSQL_PWD");
}

void ConnectionOptions::applyTo(TDataModAbstract& module) const {
    std::string password;
    // -p takes precedence over MYSQL_PWD; with neither, the password is empty. It is obtained
    // before the first setter, so a failed prompt leaves the module unchanged.
    if (promptPassword) {
        password = askSecret("Enter password: ",
                             "There is no terminal to ask for the password (-p); set MYSQL_PWD "
                             "instead");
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

namespace velunder::cli {

void announceCluster(TDataModAbstract& module) {
    const mysql::Connection& c = module.TheSqlConnection;
    if (c.cluster().galera) {
        fmt::print(stderr, "Connected to a node of {} ({}:{})\n", c.cluster().describe(),
                   c.hostName(), c.port());
    }
}

}  // namespace velunder::cli
