#pragma once

#include <string>
#include <vector>

namespace velunder {

// Names (databases, tables) in the order the server or the file gave them: never sorted.
using TNameList = std::vector<std::string>;

}  // namespace velunder
