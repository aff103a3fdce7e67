#pragma once

// The names the server refuses whatever the quoting: a table, view, column or constraint name
// that is empty, ends in a blank, holds a NUL or a character outside the Basic Multilingual
// Plane, or is longer than 64 characters. Access allows some of these (a hostile or damaged
// file any of them), so a name from a file is checked before it goes into a statement.

#include <string>
#include <string_view>

namespace velunder::mysql {

constexpr size_t kMaxIdentifierChars = 64;

// Why the server refuses `name` ("ends in a blank", ...); empty when it takes it.
std::string identifierProblem(std::string_view name);

// A name the server takes made from `name`: NULs dropped, characters outside the Basic
// Multilingual Plane and bytes that are not UTF-8 made "_", cut so that it holds 64 characters
// with `suffix` (plain ASCII, to tell it from names it would equal) after it, trailing blanks
// dropped; "unnamed" when nothing is left.
std::string legalIdentifier(std::string_view name, std::string_view suffix = {});

// `name` for a message: a NUL shown as \0, so it cannot cut the text short.
std::string printableName(std::string_view name);

}  // namespace velunder::mysql
