#pragma once

// An OLE DB connection string for the Jet provider: "Provider=...;Data Source=...;
// Jet OLEDB:Engine Type=5;Jet OLEDB:Database Password=...". Pieces are "key=value" joined by
// ";". A value holding ";", a quote, or blanks at its start or end is enclosed in double quotes,
// with each double quote inside doubled, so no file name or password can add a key of its own.

#include <optional>
#include <string>

namespace velunder::adox {

struct ConnectionSettings {
    std::string provider;
    std::string dataSource;               // the file
    std::optional<int> engineType;        // 4 (Access 97) or 5 (Access 2000/XP)
    std::optional<std::string> password;  // the database password
};

// The value as it is written after "key=": unchanged when it needs no quotes.
std::string quoteConnectionValue(const std::string& value);

// Keys are matched without regard to case; an unknown key or a malformed quoted value is an
// error. A value may be enclosed in double or single quotes, the enclosing quote doubled inside;
// an unquoted value ends at the next ";" and loses its surrounding blanks.
ConnectionSettings parseConnectionString(const std::string& text);

}  // namespace velunder::adox
