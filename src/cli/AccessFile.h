#pragma once

// Opening an Access file from the command line: the database password comes only from the
// environment, never from an argument.

#include <cstdlib>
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

}  // namespace velunder::cli
