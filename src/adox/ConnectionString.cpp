#include "adox/ConnectionString.h"

#include <charconv>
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

}  // namespace

ConnectionSettings parseConnectionString(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = piece.find('=');
        std::string key = eq == std::string::npos ? std::string() : trim(piece.substr(0, eq));
        if (eq != std::string::npos && knownKey(key)) {
            pairs.emplace_back(key, piece.substr(eq + 1));
        } else if (!pairs.empty() && !(piece.empty() && end == std::string::npos)) {
            pairs.back().second += ";" + piece;  // part of the value before, e.g. a file name
        } else if (!trim(piece).empty()) {
            throw AdoError("The connection string holds an unknown part \"" + piece + "\"");
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ConnectionSettings s;
    for (const auto& [key, value] : pairs) {
        if (sameName(key, "Provider")) {
            s.provider = unquote(trim(value));
        } else if (sameName(key, "Data Source")) {
            s.dataSource = unquote(value);
        } else if (sameName(key, "Jet OLEDB:Engine Type")) {
            std::string v = trim(value);
            int n = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                throw AdoError("Jet OLEDB:Engine Type \"" + v + "\" is not a number");
            }
            s.engineType = n;
        } else if (sameName(key, "Jet OLEDB:Database Password")) {
            s.password = unquote(value);
        }
    }
    return s;
}

}  // namespace velunder::adox
