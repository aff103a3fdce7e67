#pragma once

// Opening an Access file from the command line. The database password of a file read comes from
// the environment (VELUNDER_ACCESS_PASSWORD) or is typed on the terminal (--access-password); that
// of a new file from VELUNDER_NEW_ACCESS_PASSWORD; never from an argument, where other users of
// the machine could read it.

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <optional>
#include <string>

#include "jet/api/Errors.h"
#include "jet/api/Reading.h"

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

// The format --access-version names (already checked to be one of 2000, 97, 2007, 2016).
inline jet::JetVersion accessVersionOption(const std::string& version) {
    return version == "97"     ? jet::JetVersion::Jet3
           : version == "2007" ? jet::JetVersion::Ace12
           : version == "2016" ? jet::JetVersion::Ace16
                               : jet::JetVersion::Jet4;
}

// The password a new file gets, when the caller chose one (set but empty: no password).
inline std::optional<std::string> newFilePassword() {
    if (const char* pwd = std::getenv("VELUNDER_NEW_ACCESS_PASSWORD")) {
        return std::string(pwd);
    }
    return std::nullopt;
}

}  // namespace velunder::cli
