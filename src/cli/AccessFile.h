#pragma once

// Opening an Access file from the command line. Its database password comes from the
// environment (VELUNDER_ACCESS_PASSWORD) or is typed on the terminal (--access-password), never
// from an argument.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "jet/database/Database.h"

namespace velunder::cli {

struct AccessPasswordOption {
    bool ask = false;

    void addTo(CLI::App& command);
    // The password to open `path` with, or none. With --access-password it is asked for only
    // when the file has one, and a wrong one is refused at once. Throws velunder::Exception when
    // the file needs a password that neither gives, or the typed one is wrong.
    std::optional<std::string> passwordFor(const std::string& path) const;
};

jet::Database openAccessFile(const std::string& path, const AccessPasswordOption& password = {});

}  // namespace velunder::cli
