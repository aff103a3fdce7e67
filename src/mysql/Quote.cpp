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

void appendStringLiteral(std::string& out, std::string_view text, bool noBackslashEscapes) {
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above and never need escaping, so
    // byte by byte is the same as character by character. Text is escaped run by run: most of
    // it needs nothing.
    out += '\'';
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        char escaped;
        if (noBackslashEscapes) {
            if (c != '\'') {
                continue;
            }
            escaped = '\'';
        } else {
            switch (c) {
                case '\0':
                    escaped = '0';
                    break;
                case '\n':
                    escaped = 'n';
                    break;
                case '\r':
                    escaped = 'r';
                    break;
                case '\032':
                    escaped = 'Z';
                    break;
                case '\\':
                case '\'':
                case '"':
                    escaped = c;
                    break;
                default:
                    continue;
            }
        }
        out.append(text.data() + from, i - from);
        out += noBackslashEscapes ? '\'' : '\\';
        out += escaped;
        from = i + 1;
    }
    out.append(text.data() + from, text.size() - from);
    out += '\'';
}

}  // namespace velunder::mysql
