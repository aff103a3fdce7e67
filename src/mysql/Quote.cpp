#include "mysql/Quote.h"

namespace velunder::mysql {

namespace {

std::string enclose(std::string_view text, char quote, std::string_view doubled) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        if (doubled.find(c) != std::string_view::npos) {
            out += c;
        }
        out += c;
    }
    out += quote;
    return out;
}

}  // namespace

std::string quoteIdentifier(std::string_view name) {
    return enclose(name, '`', "`");
}

std::string quoteString(std::string_view text) {
    return enclose(text, '\'', "'\\");
}

}  // namespace velunder::mysql
