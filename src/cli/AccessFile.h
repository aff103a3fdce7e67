#pragma once

// Access files from the command line: the database password of a file read comes from
// VELUNDER_ACCESS_PASSWORD, that of a new file from VELUNDER_NEW_ACCESS_PASSWORD; never from an
// argument, where other users of the machine could read it.

#include <cstdlib>
#include <optional>
#include <string>

#include "jet/database/Database.h"

namespace velunder::cli {

inline jet::Database openAccessFile(const std::string& path) {
    jet::OpenOptions options;
    if (const char* pwd = std::getenv("VELUNDER_ACCESS_PASSWORD")) {
        options.password = pwd;
    }
    return jet::Database::open(path, options);
}

// The password a new file gets, when the caller chose one (set but empty: no password).
inline std::optional<std::string> newFilePassword() {
    if (const char* pwd = std::getenv("VELUNDER_NEW_ACCESS_PASSWORD")) {
        return std::string(pwd);
    }
    return std::nullopt;
}

}  // namespace velunder::cli
