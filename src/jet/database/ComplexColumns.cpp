/*
 * Finds and reads the values of a complex column, which live in a separate flat table rather than
 * in the owner's row. `linkComplexColumn` goes from the column's complex id through
 * MSysComplexColumns to the catalog entries of the flat table and the value type.
 * `readComplexValues` then scans the flat table, decodes attachments, sorts by the counter and
 * groups the values by the id that ties them to an owner row. Both public readers wrap errors with
 * the table and column names.
 */
#include "jet/database/ComplexColumns.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/AsciiCase.h"
#include "jet/format/ByteReader.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

// Widens the three integer types to one, so ids compare whatever width their column has. Null and
// other types give nullopt, which equals no id.
std::optional<int64_t> whole(const Value& v) {
    if (const auto* x = std::get_if<int32_t>(&v)) {
        return *x;
    }
    if (const auto* x = std::get_if<int16_t>(&v)) {
        return *x;
    }
    if (const auto* x = std::get_if<uint8_t>(&v)) {
        return *x;
    }
    return std::nullopt;
}

int columnIndex(const TableDef& t, const char* name) {
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The result points into the database's catalog and is not to be kept beyond it.
const CatalogEntry* entryWithId(const Database& db, int64_t id) {
    for (const auto& e : db.catalog()) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

const std::vector<std::vector<Value>>& ComplexValues::of(int32_t id) const {
    // Static so that the returned reference stays valid for an id without values.
    static const std::vector<std::vector<Value>> none;
    auto it = byId.find(id);
    return it == byId.end() ? none : it->second;
}

int ComplexValues::column(const std::string& name) const {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Needs exactly one good path from id to flat table and throws otherwise. A missing type entry is
// let through with an empty name, which `readComplexValues` later refuses as unknown.
ComplexColumnLink linkComplexColumn(const Database& db, const TableDef& table,
                                    const ColumnDef& column) {
    // MSysComplexColumns names each complex column's flat table and value type.
    const TableDef sys = db.tableDef("MSysComplexColumns");
    const int idAt = columnIndex(sys, "ComplexID");
    const int flatAt = columnIndex(sys, "FlatTableID");
    const int typeAt = columnIndex(sys, "ComplexTypeObjectID");
    const int tableAt = columnIndex(sys, "ConceptualTableID");
    const int nameAt = columnIndex(sys, "ColumnName");
    // The name column is not required here; without it the cross-check of the column name is
    // skipped.
    if (idAt < 0 || flatAt < 0 || typeAt < 0 || tableAt < 0) {
        throw JetError("MSysComplexColumns lacks one of its columns");
    }
    int64_t flatId = -1;
    ComplexColumnLink link;
    std::optional<std::string> rowName;
    RowCursor c = db.rows(sys);
    std::vector<Value> row;
    while (c.next(row)) {
        // Both the complex id and the owning table's definition page have to match. The scan does
        // not stop at a hit, so the last matching row counts.
        if (whole(row[static_cast<size_t>(idAt)]) == int64_t{column.complexTypeId} &&
            whole(row[static_cast<size_t>(tableAt)]) == int64_t{table.tdefPage}) {
            flatId = whole(row[static_cast<size_t>(flatAt)]).value_or(-1);
            link.typeId = whole(row[static_cast<size_t>(typeAt)]).value_or(-1);
            if (nameAt >= 0) {
                const auto* n = std::get_if<std::string>(&row[static_cast<size_t>(nameAt)]);
                // A name that is not text becomes empty rather than unset, so the comparison below
                // still runs and rejects it for a named column.
                rowName = n ? *n : std::string();
            }
        }
    }
    // The id is all that leads a column to its values: one changed byte of it leads to another
    // column's, which the row's own column name tells.
    if (rowName && !sameIgnoringAsciiCase(*rowName, column.name)) {
        throw JetError("its complex id " + std::to_string(column.complexTypeId) +
                       " belongs to column '" + *rowName +
                       "' in MSysComplexColumns: the column's definition or that row is "
                       "damaged, and its values cannot be told from another column's");
    }
    link.flat = entryWithId(db, flatId);
    // The kind is checked as well, because a damaged id could lead to a query or another object
    // that has no rows to read.
    if (!link.flat ||
        (link.flat->kind != ObjectKind::Table && link.flat->kind != ObjectKind::SystemTable)) {
        throw JetError("MSysComplexColumns names no flat table for complex id " +
                       std::to_string(column.complexTypeId));
    }
    const CatalogEntry* type = entryWithId(db, link.typeId);
    link.typeName = type ? type->name : std::string();
    return link;
}

ComplexColumnTables findComplexColumnTables(const Database& db, const TableDef& table,
                                            const ColumnDef& column) {
    // Does the lookup alone, without reading a row of the flat table, and puts the table and
    // column in front of any error.
    try {
        const ComplexColumnLink link = linkComplexColumn(db, table, column);
        return {*link.flat, link.typeId, link.typeName};
    } catch (const JetError& e) {
        throw JetError(e, "table '" + table.name + "', column '" + column.name + "': " + e.what());
    }
}

ComplexValues readComplexValues(const Database& db, const TableDef& table,
                                const ColumnDef& column) {
    const std::string where = "table '" + table.name + "', column '" + column.name + "'";
    try {
        const ComplexColumnLink link = linkComplexColumn(db, table, column);
        const CatalogEntry* flat = link.flat;
        const int64_t typeId = link.typeId;
        const std::string& typeName = link.typeName;
        ComplexValues out;
        out.flatTable = flat->name;
        // Has to come before the general "MSysComplexType_" test, which an attachment type would
        // also pass and so become a multi-value. The version history prefix cannot clash: it has
        // "VH" where the others have the underscore.
        if (typeName == "MSysComplexType_Attachment") {
            out.kind = ComplexKind::Attachment;
        } else if (typeName.rfind("MSysComplexTypeVH_", 0) == 0) {
            out.kind = ComplexKind::VersionHistory;
        } else if (typeName.rfind("MSysComplexType_", 0) == 0) {
            out.kind = ComplexKind::MultiValue;
        } else {
            throw JetError("its value type (object " + std::to_string(typeId) +
                           (typeName.empty() ? "" : ", '" + typeName + "'") +
                           ") is not one this engine knows");
        }
        const TableDef ft = db.tableDef(*flat);
        int ownerAt = -1;
        int keyAt = -1;
        std::vector<size_t> valueAt;
        for (size_t i = 0; i < ft.columns.size(); ++i) {
            const ColumnDef& fc = ft.columns[i];
            // The owner and counter columns are known by their flags, not by name, and are kept
            // out of the values handed back.
            if (fc.extFlags & kColumnExtComplexOwner) {
                ownerAt = static_cast<int>(i);
            } else if (fc.extFlags & kColumnExtComplexKey) {
                keyAt = static_cast<int>(i);
            } else {
                if (!fc.knownType()) {
                    throw JetError("its flat table '" + ft.name + "' has column '" + fc.name +
                                   "' of type code " + std::to_string(fc.typeCode) +
                                   ", which this engine does not read");
                }
                // These three lists grow together, so one position means the same column in
                // `valueAt`, `out.names`, `out.columns` and each value row. `dataAt` below relies
                // on this.
                valueAt.push_back(i);
                out.names.push_back(fc.name);
                out.columns.push_back(fc);
            }
        }
        if (ownerAt < 0) {
            throw JetError("its flat table '" + ft.name + "' has no link to its owner rows");
        }
        // Stays -1 for other kinds and when no such column exists, and then nothing is decoded.
        const int dataAt = out.kind == ComplexKind::Attachment ? out.column("FileData") : -1;
        std::vector<std::pair<int64_t, std::pair<int32_t, std::vector<Value>>>> all;
        std::vector<Value> row;
        RowCursor fr = db.rows(ft);
        while (fr.next(row)) {
            const auto owner = whole(row[static_cast<size_t>(ownerAt)]);
            if (!owner) {
                continue;  // a value no row owns
            }
            std::vector<Value> values;
            for (size_t i : valueAt) {
                // Moves out only value columns; the owner and counter cells of `row` stay intact,
                // and the counter is still read further down.
                values.push_back(std::move(row[i]));
            }
            if (dataAt >= 0) {
                auto& v = values[static_cast<size_t>(dataAt)];
                if (const auto* b = std::get_if<Bytes>(&v)) {
                    try {
                        // `b` points into `v`, which works because decoding finishes before the
                        // assignment replaces the stored bytes. A null value is not Bytes and
                        // stays null.
                        v = decodeAttachmentData(*b);
                    } catch (const JetError& e) {
                        const RowPointer at = fr.location();
                        throw JetError(e, "its flat table '" + ft.name + "', page " +
                                              std::to_string(at.page) + " row " +
                                              std::to_string(at.row) + " (complex id " +
                                              std::to_string(*owner) + "): " + e.what());
                    }
                }
            }
            // Without a counter column the number of values so far serves as key, which keeps the
            // order of reading. A null counter sorts as 0, and the stable sort keeps equal keys as
            // read.
            const int64_t key = keyAt >= 0 ? whole(row[static_cast<size_t>(keyAt)]).value_or(0)
                                           : static_cast<int64_t>(all.size());
            all.push_back({key, {static_cast<int32_t>(*owner), std::move(values)}});
        }
        // The values of a row in the order they were added (the flat table's counter).
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Grouping after the sort keeps each owner's list in counter order. Keys 7 and 2 of id 3
        // and key 5 of id 4 are visited as 2, 5, 7, so id 3 gets the value of 2, then that of 7.
        for (auto& [key, value] : all) {
            out.byId[value.first].push_back(std::move(value.second));
        }
        return out;
    } catch (const JetError& e) {
        // Errors of the rows read here already name the file; it goes first, once.
        const std::string file = db.file().name() + ": ";
        std::string_view inner = e.what();
        // Moves the file name to the front instead of repeating it: "a.accdb: bad row" becomes
        // "a.accdb: table 'T', column 'C': bad row". A message without the name gains it.
        if (inner.starts_with(file)) {
            inner.remove_prefix(file.size());
        }
        throw JetError(e, file + where + ": " + std::string(inner));
    }
}

}  // namespace velunder::jet
