#pragma once

// The Access side of a verification: one table read through the engine, each compared column's
// values brought to their canonical form and digested.

#include <vector>

#include "adox/ChildTables.h"
#include "jet/api/Reading.h"
#include "verify/Canonical.h"
#include "verify/SideDigest.h"

namespace velunder::verify {

// `columns` are positions in the table definition's columns (the row's value order), each
// compared in the class beside it in `classes`.
SideDigest digestAccessTable(const jet::Database& db, const jet::TableDef& table,
                             const std::vector<std::size_t>& columns,
                             const std::vector<ValueClass>& classes);

// The same for the table the copy makes of a complex column: `columns` are positions in
// `child.def.columns`.
SideDigest digestChildTable(const jet::Database& db, const adox::ChildTable& child,
                            const std::vector<std::size_t>& columns,
                            const std::vector<ValueClass>& classes);

}  // namespace velunder::verify
