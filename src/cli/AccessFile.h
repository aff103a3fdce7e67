#pragma once

// Opening an Access file from the command line: the database password comes only from the
// environment, never from an argument.

#include <cstdlib>
#include <string>

#include "jet/database/Database.h"
#include "jet/format/JetError.h"

namespace velunder::cli {

inline jet::Database openAccessFile(const std::string& path) {
    jet::OpenOptions options;
    if (const char* pwd = std::getenv("VELUNDER_ACCESS_PASSWORD")) {
        options.password = pwd;
    }
    try {
        return jet::Database::open(path, options);
    } catch (const jet::JetError& e) {
        // The engine asks for a password; here it can come from one place only.
        const std::string text = e.what();
        if (!options.password && text.find("give the password") != std::string::npos) {
            throw jet::JetError(text + " (set VELUNDER_ACCESS_PASSWORD)");
        }
        throw;
    }
}

}  // namespace velunder::cli
