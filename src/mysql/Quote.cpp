#include "mysql/Quote.h"

#include <array>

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

void appendStringLiteral(std::string& out, std::string_view text, bool noBackslashEscapes) {
    // What follows the backslash for each byte that needs one, 0 for the rest. Bytes of a
    // multi-byte UTF-8 character are all 0x80 or above and never need escaping, so byte by byte
    // is the same as character by character.
    static constexpr std::array<char, 256> kEscaped = [] {
        std::array<char, 256> t{};
        t['\0'] = '0';
        t['\n'] = 'n';
        t['\r'] = 'r';
        t['\032'] = 'Z';
        t['\\'] = '\\';
        t['\''] = '\'';
        t['"'] = '"';
        return t;
    }();
    out += '\'';
    // Text is copied run by run: most of it needs nothing.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (noBackslashEscapes ? c != '\'' : kEscaped[static_cast<unsigned char>(c)] == 0) {
            continue;
        }
        out.append(text.data() + from, i - from);
        out += noBackslashEscapes ? '\'' : '\\';
        out += noBackslashEscapes ? c : kEscaped[static_cast<unsigned char>(c)];
        from = i + 1;
    }
    out.append(text.data() + from, text.size() - from);
    out += '\'';
}

}  // namespace velunder::mysql
