#pragma once

// The values of complex columns (Access 2007 and later: attachments, multi-value fields, the
// version history of an append-only memo). A row keeps only a complex id; the values live in a
// hidden "flat" table of the column, one row per value, linked back by that id.
//
//   ComplexValues v = readComplexValues(db, table, column);   // once per column
//   for (const auto& value : v.of(id)) ...                    // the values of one row

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/database/AttachmentData.h"
#include "jet/database/Database.h"

namespace velunder::jet {

enum class ComplexKind : uint8_t { Attachment, MultiValue, VersionHistory };

struct ComplexValues {
    ComplexKind kind = ComplexKind::MultiValue;
    std::string flatTable;
    // The flat table's value columns (its id and owner link left out), in column order. For an
    // attachment: FileData (uncompressed), FileFlags, FileName, FileTimeStamp, FileType, FileURL.
    std::vector<std::string> names;
    std::vector<ColumnDef> columns;  // their definitions, parallel to `names`
    std::unordered_map<int32_t, std::vector<std::vector<Value>>> byId;  // in the values' order

    const std::vector<std::vector<Value>>& of(int32_t id) const;
    int column(const std::string& name) const;  // index into `names`, -1 when absent
};

// Where a complex column's values live: the MSysComplexColumns row of its table and complex id,
// which must name the column itself, and the flat table and value type that row names.
struct ComplexColumnLink {
    const CatalogEntry* flat = nullptr;
    int64_t typeId = -1;
    std::string typeName;  // the value type's catalogue name, empty when it has none
};

// Throws JetError when MSysComplexColumns has no such row, gives the column's id to another
// column, or names no flat table.
ComplexColumnLink linkComplexColumn(const Database& db, const TableDef& table,
                                    const ColumnDef& column);

// Where a complex column's values live: its flat table, and the template table whose name
// says their kind (MSysComplexType_Attachment, MSysComplexType_Text, MSysComplexTypeVH_...).
struct ComplexColumnTables {
    CatalogEntry flat;
    int64_t kindId = -1;    // the template's object id
    std::string kindTable;  // empty when MSysComplexColumns names no table of the file
};

// Looks column `column` of `table` up in MSysComplexColumns (linkComplexColumn). Throws JetError
// naming table and column when the link does not hold.
ComplexColumnTables findComplexColumnTables(const Database& db, const TableDef& table,
                                            const ColumnDef& column);

// Reads the flat table of complex column `column` of `table`. Throws JetError naming table and
// column when its flat table cannot be found or read, or holds a kind of value this engine does
// not know.
ComplexValues readComplexValues(const Database& db, const TableDef& table, const ColumnDef& column);

}  // namespace velunder::jet
