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

}  // namespace velunder::mysql
