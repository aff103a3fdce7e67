#pragma once

#include <optional>
#include <string>

namespace velunder::cli {

// Opens `script` in the user's editor ($VISUAL, else $EDITOR, else vi) on a temporary file and
// gives back what was saved; nothing when the editor could not run or failed. Throws
// velunder::Exception when the temporary file cannot be written or read.
std::optional<std::string> editScript(const std::string& script);

}  // namespace velunder::cli
