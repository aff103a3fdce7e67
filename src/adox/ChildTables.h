#pragma once

// Attachment, multi-value and version-history columns have no column type on a MySQL server:
// each becomes a table of its own, `<table>_<column>`, with one row per value holding the key of
// the row the value belongs to. The conversion into MySQL makes these tables and `verify` reads
// them back, so both take names, columns and rows from here.
//
// The key of the owning row is the owner's primary key. A table without a primary key has no
// other column that surely tells its rows apart; it keeps each complex column, as an integer
// holding the id Access links the row's values by (each row has its own), and the child table
// holds that id under the column's name.
//
// Child table names: `<table>_<column>`, cut to the 64 characters a server name holds (and
// trailing blanks dropped, which a server name cannot end in). A name that equals, letter case
// aside, a table or view of the export or an earlier child table takes `_2`, `_3`, ... at its
// end, cut again to stay within 64 characters. Tables are named in export order, each table's
// complex columns in column order.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "jet/api/Reading.h"

namespace velunder::adox {

// Whether `owner` keeps its complex columns as the ids of its rows' values (it has no primary key).
bool keepsComplexIds(const jet::TableDef& owner);

struct ChildTable {
    std::string owner;       // the Access table
    std::size_t column = 0;  // the complex column: its position in the owner's columns
    jet::ComplexKind kind = jet::ComplexKind::MultiValue;
    std::vector<std::size_t> key;  // the owner's columns that name the row, in key order
    std::vector<int> values;       // the value columns kept: positions in ComplexValues::names
    // The child table as the server gets it: its name, then the key columns (copies of the
    // owner's, the complex column as a Long) and the value columns (the flat table's), named as
    // the child table names them.
    jet::TableDef def;
};

// Hands out the child table names of one export.
class ChildTableNames {
  public:
    // `taken`: the names of the export's tables and views.
    explicit ChildTableNames(const std::vector<std::string>& taken);
    std::string claim(const std::string& table, const std::string& column);
    // `name` itself, cut and numbered by the same rule.
    std::string claim(const std::string& name);

  private:
    std::vector<std::string> taken_;  // folded to lower case
};

// The child table of complex column `column` of `owner`, whose values `values` holds. An
// attachment keeps its file name, type and bytes, and its URL, time stamp and flags when any
// value has one; the other kinds keep every value column.
ChildTable planChildTable(const jet::TableDef& owner, std::size_t column,
                          const jet::ComplexValues& values, std::string name);

// Every child table of `tables` (in that order), named against `tables` and `views`. Reads each
// complex column's values; throws JetError naming table and column when they cannot be read.
std::vector<ChildTable> planChildTables(const jet::Database& db,
                                        const std::vector<std::string>& tables,
                                        const std::vector<std::string>& views);

// The rows of a child table, in the owner's row order and each row's values in their order:
// `row` gets the key's values, then the kept values.
void forEachChildRow(const jet::Database& db, const ChildTable& child,
                     const jet::ComplexValues& values,
                     const std::function<void(const std::vector<jet::Value>&)>& row);

}  // namespace velunder::adox
