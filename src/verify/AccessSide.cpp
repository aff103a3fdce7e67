/*
 * Reads an Access table, or the rows made from a complex column, and feeds each compared column's
 * values as canonical text into that column's digest. Both readers size the digest first, then
 * pass every row through addRow, which counts it and leaves NULLs out. The columns and classes
 * lists run in parallel, so classes must be at least as long as columns.
 */
#include "verify/AccessSide.h"

#include <string>

#include "verify/Canonical.h"

namespace velunder::verify {

namespace {

void addRow(SideDigest& d, const std::vector<jet::Value>& row,
            const std::vector<std::size_t>& columns, const std::vector<ValueClass>& classes,
            std::string& text) {
    ++d.rows;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // A row stored before a column was added has no value for it: NULL.
        if (columns[k] >= row.size()) {
            // Adds nothing to the digest, just as a stored NULL does below; the row itself is
            // already counted.
            continue;
        }
        text.clear();
        if (appendCanonical(text, row[columns[k]], classes[k])) {
            d.columns[k].add(text);
        }
    }
}

}  // namespace

SideDigest digestChildTable(const jet::Database& db, const adox::ChildTable& child,
                            const std::vector<std::size_t>& columns,
                            const std::vector<ValueClass>& classes) {
    SideDigest d;
    // addRow indexes d.columns unchecked, so the resize must come before the first row.
    d.columns.resize(columns.size());
    const jet::TableDef owner = db.tableDef(child.owner);
    const jet::ComplexValues values =
        jet::readComplexValues(db, owner, owner.columns[child.column]);
    std::string text;
    adox::forEachChildRow(db, child, values, [&](const std::vector<jet::Value>& row) {
        addRow(d, row, columns, classes, text);
    });
    return d;
}

SideDigest digestAccessTable(const jet::Database& db, const jet::TableDef& table,
                             const std::vector<std::size_t>& columns,
                             const std::vector<ValueClass>& classes) {
    SideDigest d;
    d.columns.resize(columns.size());
    jet::RowCursor cursor = db.rows(table);
    std::vector<jet::Value> row;
    std::string text;
    while (cursor.next(row)) {
        addRow(d, row, columns, classes, text);
    }
    return d;
}

}  // namespace velunder::verify
