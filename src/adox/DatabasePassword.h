#pragma once

// Whether an Access file asks for a database password, and whether a given one opens it, read
// from the file's header alone, so that a caller can ask the user before the file is opened.

#include <string>

namespace velunder::adox {

enum class DatabasePasswordCheck {
    NotProtected,  // no password (or no readable Access file: opening it says what is wrong)
    Matches,
    Wrong,
};

DatabasePasswordCheck checkDatabasePassword(const std::string& path, const std::string& password);

}  // namespace velunder::adox
