#pragma once

// Where one field of a real file sits, for tests that damage exactly that field of a corpus
// file held in memory: a catalogue row's fixed-size field, a complex column's id in its
// definition, an attachment's stored header. Each returns the field's offset in the file's
// bytes and fails the test (returning 0) when the file has no such thing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/database/ComplexColumns.h"
#include "jet/database/Database.h"
#include "jet/format/ByteReader.h"
#include "jet/page/DataPage.h"

namespace velunder::test {

// The field `column` (fixed size) of the MSysObjects row of the object named `object`.
inline size_t catalogFieldAt(const std::vector<uint8_t>& bytes, const std::string& object,
                             const std::string& column) {
    using namespace velunder::jet;
    const Database db = Database::openBytes(bytes);
    const TableDef sys = db.tableDef("MSysObjects");
    const ColumnDef* field = sys.column(column);
    const ColumnDef* name = sys.column("Name");
    EXPECT_TRUE(field && field->isFixed() && name) << column;
    if (!field || !name) {
        return 0;
    }
    const size_t nameAt = static_cast<size_t>(name - sys.columns.data());
    RowCursor rows = db.rows(sys);
    std::vector<Value> row;
    while (rows.next(row)) {
        const auto* n = std::get_if<std::string>(&row[nameAt]);
        if (!n || *n != object) {
            continue;
        }
        const RowPointer at = rows.location();
        const size_t page = size_t{at.page} * db.format().pageSize;
        std::span<const uint8_t> bytesOfPage(bytes.data() + page, db.format().pageSize);
        const RowSlot slot = dataPageRow(db.format(), bytesOfPage, at.page, at.row);
        return page + slot.start + db.format().row.fieldSize + field->fixedOffset;
    }
    ADD_FAILURE() << "no catalogue row names " << object;
    return 0;
}

// The complex id in the descriptor of column `column` of table `table` (a definition on one
// page).
inline size_t complexIdAt(const std::vector<uint8_t>& bytes, const std::string& table,
                          const std::string& column) {
    using namespace velunder::jet;
    const Database db = Database::openBytes(bytes);
    const Format& f = db.format();
    const TableDef t = db.tableDef(table);
    const ColumnDef* c = t.column(column);
    EXPECT_TRUE(c && c->isComplex()) << column;
    if (!c) {
        return 0;
    }
    const size_t page = size_t{t.tdefPage} * f.pageSize;
    size_t pos = page + f.tdef.headerSize + t.realIndexes.size() * f.tdef.realIndexCountBlock;
    for (size_t i = 0; i < t.columns.size(); ++i, pos += f.column.size) {
        if (bytes[pos + f.column.typeAt] == c->typeCode &&
            le16(&bytes[pos + f.column.numberAt]) == c->number) {
            return pos + f.column.complexIdAt;
        }
    }
    ADD_FAILURE() << "no descriptor of " << column << " on page " << t.tdefPage;
    return 0;
}

// The 8-byte header (kind, then the length it states) of the first stored FileData of the
// attachment column `column` of `table`.
inline size_t attachmentHeaderAt(const std::vector<uint8_t>& bytes, const std::string& table,
                                 const std::string& column) {
    using namespace velunder::jet;
    const Database db = Database::openBytes(bytes);
    const TableDef t = db.tableDef(table);
    const ComplexColumnLink link = linkComplexColumn(db, t, *t.column(column));
    const TableDef flat = db.tableDef(*link.flat);
    const ColumnDef* data = flat.column("FileData");
    if (!data) {
        ADD_FAILURE() << "no FileData in " << flat.name;
        return 0;
    }
    const size_t dataAt = static_cast<size_t>(data - flat.columns.data());
    RowCursor rows = db.rows(flat);
    std::vector<Value> row;
    while (rows.next(row)) {
        const auto* stored = std::get_if<Bytes>(&row[dataAt]);
        if (!stored || stored->size() < 8) {
            continue;
        }
        // Stored whole in one piece of the file, and only once.
        auto it = std::search(bytes.begin(), bytes.end(), stored->begin(), stored->end());
        if (it != bytes.end() &&
            std::search(it + 1, bytes.end(), stored->begin(), stored->end()) == bytes.end()) {
            return static_cast<size_t>(it - bytes.begin());
        }
    }
    ADD_FAILURE() << "no attachment of " << table << "." << column << " found whole in the file";
    return 0;
}

}  // namespace velunder::test
