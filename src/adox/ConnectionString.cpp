/*
 * Splits a connection string into key and value pairs and turns the ones in use into typed
 * settings; it also writes a single value in the form the reader takes back. parseConnectionString
 * walks the text with one position, which readValue moves to the end of each value, and it
 * collects all pairs before it interprets any of them. quoteConnectionValue is the counterpart of
 * readValue and must follow the same quoting rules.
 */
#include "adox/ConnectionString.h"

#include <charconv>
#include <vector>

#include "adox/AdoError.h"
#include "adox/Properties.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

namespace {

// Keys outside this list are refused. Of those in it, parseConnectionString uses the provider, the
// file, the engine type and the database password; the others are accepted and dropped.
const char* const kKnownKeys[] = {
    "Provider",
    "Data Source",
    "Jet OLEDB:Engine Type",
    "Jet OLEDB:Database Password",
    "User ID",
    "Password",
    "Mode",
    "Persist Security Info",
    "Jet OLEDB:System database",
    "Jet OLEDB:Database Locking Mode",
};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool knownKey(const std::string& key) {
    for (const char* k : kKnownKeys) {
        if (sameIgnoringAsciiCase(key, k))
            return true;
    }
    return false;
}

// Reads one value starting at `pos` (just after "="); leaves `pos` on the ";" that ends it or at
// the end of the text.
std::string readValue(const std::string& text, size_t& pos, const std::string& key) {
    while (pos < text.size() && blank(text[pos])) {
        ++pos;
    }
    // Only a quote in first place opens a quoted value; in a"b the quote is an ordinary character.
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        std::string value;
        for (;;) {
            if (pos >= text.size()) {
                throw AdoError("The connection string's value of \"" + key +
                               "\" has no closing quote");
            }
            if (text[pos] == quote) {
                // Two enclosing quotes in a row stand for one and do not end the value: "a""b"
                // reads as a"b.
                if (pos + 1 < text.size() && text[pos + 1] == quote) {
                    value += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            value += text[pos++];
        }
        while (pos < text.size() && blank(text[pos])) {
            ++pos;
        }
        if (pos < text.size() && text[pos] != ';') {
            throw AdoError("The connection string's value of \"" + key +
                           "\" goes on after its closing quote");
        }
        return value;
    }
    size_t end = text.find(';', pos);
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string value = trim(text.substr(pos, end - pos));
    pos = end;
    return value;
}

}  // namespace

std::string quoteConnectionValue(const std::string& value) {
    // A single quote counts too, since readValue would take a leading one as an opening quote. An
    // = needs no quotes, because an unquoted value ends only at a semicolon. The value a;b"c is
    // written "a;b""c".
    const bool needsQuotes = value.find_first_of(";\"'") != std::string::npos ||
                             (!value.empty() && (blank(value.front()) || blank(value.back())));
    if (!needsQuotes) {
        return value;
    }
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

ConnectionSettings parseConnectionString(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(";=", pos);
        if (end == std::string::npos || text[end] == ';') {
            std::string piece =
                text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // Blank pieces pass, so a semicolon at the end or two in a row do no harm.
            if (!trim(piece).empty()) {
                // Not quoted: the piece may be part of a password.
                throw AdoError("The connection string holds a part that is not \"key=value\"");
            }
            pos = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        std::string key = trim(text.substr(pos, end - pos));
        if (!knownKey(key)) {
            throw AdoError("The connection string holds an unknown key \"" + key + "\"");
        }
        pos = end + 1;
        pairs.emplace_back(key, readValue(text, pos, key));
        if (pos < text.size()) {
            ++pos;  // the ";"
        }
    }
    ConnectionSettings s;
    // Pairs apply in order, so a key given twice keeps its last value.
    for (const auto& [key, value] : pairs) {
        if (sameIgnoringAsciiCase(key, "Provider")) {
            s.provider = value;
        } else if (sameIgnoringAsciiCase(key, "Data Source")) {
            s.dataSource = value;
        } else if (sameIgnoringAsciiCase(key, "Jet OLEDB:Engine Type")) {
            int n = 0;
            auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            // The number must take up the whole value: 5 passes, while an empty value, 5x, +5 and
            // a number too large for an int are refused.
            if (r.ec != std::errc() || r.ptr != value.data() + value.size()) {
                throw AdoError("Jet OLEDB:Engine Type \"" + value + "\" is not a number");
            }
            s.engineType = n;
        } else if (sameIgnoringAsciiCase(key, "Jet OLEDB:Database Password")) {
            // A key with nothing after its = sets an empty password; leaving the key out keeps the
            // optional unset.
            s.password = value;
        }
    }
    return s;
}

}  // namespace velunder::adox
