#pragma once

// The catalogue against itself and the tables that hang off it: every object sits under a
// container the catalogue has; every row of MSysQueries belongs to a saved query; every entry of
// Access's object storage (MSysAccessStorage) hangs under one the table has.

#include <string>
#include <vector>

#include "jet/database/Database.h"

namespace velunder::jet {

// Problems, each naming the object or row; empty when all is well.
std::vector<std::string> checkCatalog(const Database& db);

}  // namespace velunder::jet
