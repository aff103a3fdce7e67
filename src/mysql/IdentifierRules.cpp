/*
 * Checks names against the MySQL identifier rules and repairs those that break them. One function
 * returns the reason a name is refused, or empty text if it is fine; another builds a usable name
 * from it, leaving room for a suffix; the third makes a name fit to show in a message.
 */
#include "mysql/IdentifierRules.h"

#include <algorithm>

#include "common/Utf8.h"

namespace velunder::mysql {

std::string identifierProblem(std::string_view name) {
    if (name.empty()) {
        return "is empty";
    }
    size_t chars = 0;
    // The loop has no increment because decodeUtf8 moves i past each character it reads.
    // Characters are counted, not bytes, so 64 two-byte letters still fit.
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        if (decodeUtf8(name, i, cp) != Utf8Fault::None) {
            return "is not UTF-8 text";
        }
        if (cp == 0) {
            return "holds a NUL character";
        }
        if (cp > 0xFFFF) {
            return "holds a character outside the Basic Multilingual Plane, which MySQL names "
                   "cannot hold";
        }
        ++chars;
    }
    if (chars > kMaxIdentifierChars) {
        return "is longer than MySQL's 64 characters";
    }
    // back() is defined here because an empty name has already returned.
    if (name.back() == ' ') {
        return "ends in a blank, which MySQL names cannot";
    }
    return {};
}

std::string legalIdentifier(std::string_view name, std::string_view suffix) {
    std::string out;
    size_t chars = 0;
    // With a limit of 64, a three-byte suffix leaves 61 characters for the name. The min keeps at
    // least one character of room and stops the unsigned subtraction from wrapping on a long
    // suffix.
    const size_t room = kMaxIdentifierChars - std::min(suffix.size(), kMaxIdentifierChars - 1);
    for (size_t i = 0; i < name.size() && chars < room;) {
        const size_t start = i;
        char32_t cp = 0;
        if (decodeUtf8(name, i, cp) != Utf8Fault::None) {
            ++i;
            out += '_';
        } else if (cp == 0) {
            // A NUL is dropped without using up any room, whereas the other unusable characters
            // are replaced by an underscore that counts.
            continue;
        } else if (cp > 0xFFFF) {
            out += '_';
        } else {
            out.append(name.substr(start, i - start));
        }
        ++chars;
    }
    // Trimming follows the cut, since shortening the name can itself leave a blank at the end.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return (out.empty() ? std::string("unnamed") : out) + std::string(suffix);
}

// A raw NUL would end the text early wherever it is handled as a C string, so it is written as a
// backslash and a zero.
std::string printableName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace velunder::mysql
