#include "mysql/ScriptSplitter.h"

namespace velunder::mysql {

namespace {

bool isSpaceOrControl(char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
}

// Position just after the string or name opened by the quote at `start`, or the text's end when
// it is never closed.
std::size_t skipQuoted(std::string_view s, std::size_t start) {
    const char quote = s[start];
    const bool backslashEscapes = quote != '`';
    std::size_t i = start + 1;
    while (i < s.size()) {
        char c = s[i];
        if (backslashEscapes && c == '\\') {
            i += 2;
        } else if (c == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;  // a doubled quote stands for itself
            } else {
                return i + 1;
            }
        } else {
            ++i;
        }
    }
    return s.size();
}

std::size_t skipToLineEnd(std::string_view s, std::size_t i) {
    std::size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end + 1;
}

}  // namespace

std::vector<std::string> splitScript(std::string_view s) {
    std::vector<std::string> statements;
    std::size_t begin = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = skipQuoted(s, i);
        } else if (c == '#') {
            i = skipToLineEnd(s, i);
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-' &&
                   (i + 2 == s.size() || isSpaceOrControl(s[i + 2]))) {
            // "--" opens a comment only when a blank or control character follows: 1--1 is
            // arithmetic.
            i = skipToLineEnd(s, i);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == ';') {
            if (i > begin) {
                statements.emplace_back(s.substr(begin, i - begin));
            }
            begin = ++i;
        } else {
            ++i;
        }
    }
    return statements;
}

}  // namespace velunder::mysql
