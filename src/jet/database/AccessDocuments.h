#pragma once

// The objects of a file that belong to Access itself rather than to its data: forms, reports,
// macros, modules and data access pages. The engine does not read them, and copies them as they
// are only into files of the same format (write/ApplicationCopy); a user is told they are there,
// so none goes missing unseen.

#include <string>

#include "jet/database/Database.h"

namespace velunder::jet {

// Their numbers by kind, as "7 forms, 7 reports, 3 macros, 2 modules"; empty when the file
// has none.
std::string accessDocumentCounts(const Database& db);

}  // namespace velunder::jet
