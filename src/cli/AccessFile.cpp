/*
 * Settles the database password of an Access file and then opens the file with it. The flag is
 * registered before the command line is parsed; afterwards openAccessFile asks passwordFor, which
 * tests the candidate against the file, and passes the result on in the open options.
 */
#include "cli/AccessFile.h"

#include <cstdlib>

#include "adox/DatabasePassword.h"
#include "cli/Terminal.h"
#include "common/Exception.h"

namespace velunder::cli {

void AccessPasswordOption::addTo(CLI::App& command) {
    addSecretPromptFlag(command, "--access-password", ask,
                        "Ask for the Access file's database password on the terminal "
                        "(otherwise VELUNDER_ACCESS_PASSWORD is used)",
                        "a database password is never given on the command line: use "
                        "--access-password alone to be asked for it, or set "
                        "VELUNDER_ACCESS_PASSWORD");
}

std::optional<std::string> AccessPasswordOption::passwordFor(const std::string& path) const {
    using adox::DatabasePasswordCheck;
    std::optional<std::string> password;
    if (ask) {
        // Testing with an empty password first spares the user a prompt for a file that has none.
        if (adox::checkDatabasePassword(path, "") == DatabasePasswordCheck::NotProtected) {
            return std::nullopt;
        }
        password = askSecret("Database password of " + path + ": ",
                             "There is no terminal to ask for the database password "
                             "(--access-password); set VELUNDER_ACCESS_PASSWORD instead");
        if (adox::checkDatabasePassword(path, *password) == DatabasePasswordCheck::Wrong) {
            throw Exception("The database password typed for " + path + " is wrong.");
        }
        return password;
    }
    // An unset variable leaves the optional empty, a set but empty one does not. Both are tested
    // as "", and the difference picks the error message below.
    if (const char* env = std::getenv("VELUNDER_ACCESS_PASSWORD")) {
        password = env;
    }
    if (adox::checkDatabasePassword(path, password.value_or("")) == DatabasePasswordCheck::Wrong) {
        if (password) {
            throw Exception(
                "The database password given in VELUNDER_ACCESS_PASSWORD is wrong for " + path +
                ".");
        }
        throw Exception(path +
                        " is protected by a database password: use --access-password to type "
                        "it, or set VELUNDER_ACCESS_PASSWORD.");
    }
    // Only Wrong is refused, so a password from the environment is handed on even when the check
    // reports NotProtected.
    return password;
}

jet::Database openAccessFile(const std::string& path, const AccessPasswordOption& password) {
    jet::OpenOptions options;
    options.password = password.passwordFor(path);
    return jet::Database::open(path, options);
}

}  // namespace velunder::cli
