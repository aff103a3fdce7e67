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
    // Whether the current piece holds anything but blanks and comments: the server answers a
    // piece without a statement with "Query was empty", so such a piece is not sent.
    bool hasStatement = false;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            hasStatement = true;
            i = skipQuoted(s, i);
        } else if (c == '#') {
            i = skipToLineEnd(s, i);
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-' &&
                   (i + 2 == s.size() || isSpaceOrControl(s[i + 2]))) {
            // "--" opens a comment only when a blank or control character follows: 1--1 is
            // arithmetic.
            i = skipToLineEnd(s, i);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            // "/*!...*/" and "/*M!...*/" carry code the server runs.
            if (s.substr(i, 3) == "/*!" || s.substr(i, 4) == "/*M!") hasStatement = true;
            std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == ';') {
            if (hasStatement) {
                statements.emplace_back(s.substr(begin, i - begin));
            }
            hasStatement = false;
            begin = ++i;
        } else {
            if (!isSpaceOrControl(c)) hasStatement = true;
            ++i;
        }
    }
    return statements;
}

}  // namespace velunder::mysql
