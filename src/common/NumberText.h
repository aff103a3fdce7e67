#pragma once

// Numbers as text: integers in plain digits, single and double as the shortest text that reads
// back as the same value. The export, the MySQL literals, the verify digests and the ADO layer's
// variants all write numbers so.

#include <charconv>
#include <string>

namespace velunder {

template <class T>
void appendNumber(std::string& out, T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <class T>
std::string numberText(T v) {
    std::string s;
    appendNumber(s, v);
    return s;
}

}  // namespace velunder
