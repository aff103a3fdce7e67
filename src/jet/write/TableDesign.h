#pragma once

// What a caller asks for when it creates a table in a new database: columns with their types and
// properties, and index definitions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/Value.h"

namespace velunder::jet {

struct ColumnDesign {
    std::string name;
    ColumnType type = ColumnType::Text;
    // Text: characters (1..255); Binary: bytes (1..255; 1..510 in .accdb files); ignored for
    // other types.
    uint16_t length = 255;
    // Numeric: precision 1..28, scale 0..precision.
    uint8_t precision = 18;
    uint8_t scale = 0;
    bool required = false;  // NOT NULL: stored as the Required property
    // Text/Memo: the AllowZeroLength property. Unset: the column has no such property and takes
    // zero-length text, as columns do in files whose writer never set it.
    std::optional<bool> allowZeroLength = false;
    bool compressedUnicode = true;  // Text/Memo, Jet 4 only
    // Text: fixed-length storage (the column flag "fixed"): every value takes the full length in
    // the row's fixed area, uncompressed, padded with spaces as Access pads it.
    bool fixedLength = false;
    // Long: autonumber starting at `seed`; Guid: replication ID generated when not given.
    bool autoIncrement = false;
    int32_t seed = 1;
    int32_t increment = 1;  // only 1: where Jet keeps another increment is unknown
    std::optional<std::string> defaultValue;  // an expression as Access stores it, e.g. "0"
    std::optional<std::string> description;
    // An Access expression every value must satisfy, e.g. In ("a","b"); kept, not enforced here.
    std::optional<std::string> validationRule;
    // Memo: Access keeps each earlier text in the table's version-history column (AppendOnly).
    bool appendOnly = false;
    // A multi-value complex column: Access shows its values as a list (AllowMultipleValues).
    bool allowMultipleValues = false;
    // Set: a calculated column (Access 2010 and later) whose values are the results of this
    // Access expression, stored; `type` is the type of the results. Access works them out again
    // when a row changes; the rows given are kept as they are.
    std::optional<std::string> expression;
    // The type a calculated column's descriptor names, where it is to differ from the result's:
    // Access keeps the type the column had when it was made (a Currency result in a column
    // described as Double). Unset: as Access describes a new one.
    std::optional<uint8_t> describedTypeCode;
    // Extended flags the column carries besides those its type gives: kColumnExtVersionHistory
    // on the complex column of a memo's history; kColumnExtComplexKey, kColumnExtComplexOwner
    // and kColumnExtAttachment on the columns of a complex column's hidden table.
    uint8_t complexFlags = 0;
    // Binary: the column in which Access 2000 and later keep their objects' storage
    // (MSysAccessObjects.Data). Its descriptor names type code 0x11 and each value is a run of
    // exactly `length` bytes in the row's fixed part; `length` may then pass 255.
    bool objectStorage = false;
};

struct IndexColumnDesign {
    std::string column;
    bool ascending = true;
};

struct IndexDesign {
    std::string name;
    std::vector<IndexColumnDesign> columns;
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableDesign {
    std::string name;
    std::vector<ColumnDesign> columns;
    // Logical indexes; those over the same columns in the same order with the same flags share
    // one real index, as in Access.
    std::vector<IndexDesign> indexes;
    // MSysObjects.Flags of the table: 0 for a user table; the hidden tables that hold complex
    // columns' values, and the templates of their kinds, carry Access's system bits.
    int32_t objectFlags = 0;
};

// A relationship between two tables of the new database: `columns` of `table` (the foreign-key
// side) name the row of `referencedTable` whose `referencedColumns` hold the same values.
struct RelationshipDesign {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
    // kRelation* bits of MSysRelationships.grbit. Without kRelationNotEnforced the relationship
    // is enforced when the rows satisfy it; one-to-one is worked out from the indexes.
    uint32_t flags = 0;
};

// What became of a relationship when the file was closed.
struct RelationshipOutcome {
    std::string requestedName;
    std::string name;  // differs when an index of the table already had the requested name
    std::string table;
    std::string referencedTable;
    bool enforcementRequested = false;
    bool enforced = false;
    // Rows of `table` whose key names no row of `referencedTable`; when there are any, the
    // relationship was made without enforced integrity (and so without cascades).
    uint64_t orphanRows = 0;
    uint32_t flags = 0;  // as stored
};

}  // namespace velunder::jet
