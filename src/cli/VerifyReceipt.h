#pragma once

// The receipt of a copy on the command line: the check run after a conversion (--verify) and by
// the verify command prints one line per table on stdout.

#include <fmt/core.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/Exception.h"
#include "mysql/Connection.h"
#include "verify/Verify.h"

namespace velunder::cli {

// The file's database password, as every command takes it.
inline std::optional<std::string> accessPassword() {
    const char* p = std::getenv("VELUNDER_ACCESS_PASSWORD");
    return p && *p ? std::optional<std::string>(p) : std::nullopt;
}

// Prints the receipt; true when every table agrees. An error that stops the check is printed on
// stderr and gives false.
inline bool printReceipt(const std::string& file, mysql::Connection& server,
                         const std::string& database,
                         const std::optional<std::string>& password = accessPassword()) {
    try {
        verify::VerifyOptions options;
        options.accessPassword = password;
        const verify::Receipt r = verify::verifyCopy(file, server, database, options);
        fmt::print("{}", r.text());
        std::fflush(stdout);
        return r.clean;
    } catch (const std::exception& e) {
        fmt::print(stderr, "verify: {}\n", errorText(e));
        return false;
    }
}

}  // namespace velunder::cli
