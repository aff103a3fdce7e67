#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace velunder {
class TDataModAbstract;
}

namespace velunder::cli {

// The server connection options shared by the commands that talk to MySQL. The password is
// never an option value: it comes from MYSQL_PWD, or from the terminal with -p.
struct ConnectionOptions {
    std::string host = "localhost";
    int port = 3306;
    std::string user = "root";
    std::string socket;
    bool promptPassword = false;

    void addTo(CLI::App& command);
    // The password from the terminal (with -p) or MYSQL_PWD, then all settings into the module.
    // Throws velunder::Exception when -p is given and there is no terminal to ask.
    void applyTo(TDataModAbstract& module) const;
};

// On a cluster, a first line on stderr naming it and its size, so whoever runs the command sees
// what the copy goes into; nothing for a single server.
void announceCluster(TDataModAbstract& module);

}  // namespace velunder::cli
