#pragma once

#include <string>
#include <string_view>

// Every name and literal the program writes into a MySQL statement goes through these two, so
// a name holding a backtick, a blank or a semicolon cannot change the statement around it.
namespace velunder::mysql {

// `name`, with every backtick inside doubled.
std::string quoteIdentifier(std::string_view name);

// 'text', with every single quote and every backslash inside doubled.
std::string quoteString(std::string_view text);

// Appends 'text' as a string literal for a utf8mb4 connection, escaped as the client library
// escapes it; with `noBackslashEscapes` (the server's NO_BACKSLASH_ESCAPES mode) only quotes are
// doubled. It needs no connection, so rows can be formatted away from the thread that sends them.
void appendStringLiteral(std::string& out, std::string_view text, bool noBackslashEscapes);

}  // namespace velunder::mysql
