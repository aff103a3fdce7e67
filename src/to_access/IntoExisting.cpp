/*
 * Finds name clashes by putting the file's and the server's table names through the same
 * lower-casing, so "Orders" matches "ORDERS" while the result keeps the server's spelling.
 */
#include "to_access/IntoExisting.h"

#include <set>

#include "common/AsciiCase.h"
#include "jet/api/Reading.h"

namespace velunder {

std::vector<std::string> clashingTables(const std::string& file, const std::string& password,
                                        const std::vector<std::string>& serverTables) {
    jet::OpenOptions options;
    // An empty password leaves the option unset.
    if (!password.empty())
        options.password = password;
    const auto database = jet::Database::open(file, options);
    std::set<std::string> held;
    for (const auto& name : database.tableNames())
        held.insert(asciiLowerCase(name));
    std::vector<std::string> clashes;
    for (const auto& name : serverTables)
        if (held.count(asciiLowerCase(name)))
            clashes.push_back(name);
    return clashes;
}

}  // namespace velunder
