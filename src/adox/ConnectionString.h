#pragma once

// An OLE DB connection string for the Jet provider: "Provider=...;Data Source=...;
// Jet OLEDB:Engine Type=5;Jet OLEDB:Database Password=...".

#include <optional>
#include <string>

namespace velunder::adox {

struct ConnectionSettings {
    std::string provider;
    std::string dataSource;               // the file
    std::optional<int> engineType;        // 4 (Access 97) or 5 (Access 2000/XP)
    std::optional<std::string> password;  // the database password
};

// Keys are matched without regard to case and values may be quoted with " or ' (a doubled quote
// inside stands for one), so that a quoted value may hold ";". A file name is written without
// quotes, so it may itself hold ";" or "=": a piece that is not a known key continues the value
// before it, and the file name keeps its semicolons.
ConnectionSettings parseConnectionString(const std::string& text);

// A value in double quotes, as parseConnectionString reads it back whatever it holds.
std::string quoteConnectionValue(const std::string& value);

}  // namespace velunder::adox
