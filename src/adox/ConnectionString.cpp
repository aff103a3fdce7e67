#include "adox/ConnectionString.h"

#include <charconv>
#include <optional>
#include <vector>

#include "adox/AdoError.h"
#include "adox/Properties.h"

namespace velunder::adox {

namespace {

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

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool knownKey(const std::string& key) {
    for (const char* k : kKnownKeys) {
        if (sameName(key, k))
            return true;
    }
    return false;
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// A value written in quotes: the text up to the matching quote, in which a doubled quote stands
// for one, followed by nothing but blanks before the next ";". `at` is the opening quote; on
// success it moves past the ";" (or to the end).
std::optional<std::string> quotedValue(const std::string& text, size_t& at) {
    const char quote = text[at];
    std::string value;
    size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                value += quote;
                i += 2;
                continue;
            }
            size_t end = text.find_first_not_of(" \t", i + 1);
            if (end != std::string::npos && text[end] != ';') {
                return std::nullopt;
            }
            at = end == std::string::npos ? text.size() + 1 : end + 1;
            return value;
        }
        value += text[i++];
    }
    return std::nullopt;
}

}  // namespace

std::string quoteConnectionValue(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += c;
        }
    }
    return quoted + "\"";
}

ConnectionSettings parseConnectionString(const std::string& text) {
    struct Pair {
        std::string key, value;
        bool quoted = false;  // the value is already taken out of its quotes
    };
    std::vector<Pair> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = piece.find('=');
        std::string key = eq == std::string::npos ? std::string() : trim(piece.substr(0, eq));
        if (eq != std::string::npos && knownKey(key)) {
            size_t valueAt = text.find_first_not_of(" \t", start + eq + 1);
            if (valueAt != std::string::npos && (text[valueAt] == '"' || text[valueAt] == '\'')) {
                if (auto value = quotedValue(text, valueAt)) {
                    pairs.push_back({key, *value, true});
                    start = valueAt;
                    continue;
                }
            }
            pairs.push_back({key, piece.substr(eq + 1)});
        } else if (!pairs.empty() && !pairs.back().quoted &&
                   !(piece.empty() && end == std::string::npos)) {
            pairs.back().value += ";" + piece;  // part of the value before, e.g. a file name
        } else if (!trim(piece).empty()) {
            throw AdoError("The connection string holds an unknown part \"" + piece + "\"");
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ConnectionSettings s;
    for (const auto& [key, raw, quoted] : pairs) {
        const std::string value = quoted ? raw : unquote(raw);
        if (sameName(key, "Provider")) {
            s.provider = quoted ? value : unquote(trim(raw));
        } else if (sameName(key, "Data Source")) {
            s.dataSource = value;
        } else if (sameName(key, "Jet OLEDB:Engine Type")) {
            std::string v = trim(raw);
            int n = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                throw AdoError("Jet OLEDB:Engine Type \"" + v + "\" is not a number");
            }
            s.engineType = n;
        } else if (sameName(key, "Jet OLEDB:Database Password")) {
            s.password = value;
        }
    }
    return s;
}

}  // namespace velunder::adox
