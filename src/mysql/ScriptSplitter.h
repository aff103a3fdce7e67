#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunder::mysql {

// Cuts a script into the statements that end in the delimiter ";". The text is read as MySQL
// reads it: a ";" inside a quoted string ('..' or "..", with backslash escapes and doubled
// quotes), a back-quoted name or a comment (-- , #, /* */) ends nothing. Each statement keeps the
// text that precedes it (blanks, line breaks, comments). A piece with no statement in it (nothing,
// or only blanks and comments) is dropped, and text after the last delimiter is not a statement.
std::vector<std::string> splitScript(std::string_view script);

}  // namespace velunder::mysql
