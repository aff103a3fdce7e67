#pragma once

// What a caller asks for when it creates a table in a new database: columns with their types and
// properties, and index definitions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/Value.h"

namespace velunder::jet {

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    // Text: characters (1..255); Binary: bytes (1..255); ignored for other types.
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
};

struct IndexColumnSpec {
    std::string column;
    bool ascending = true;
};

struct IndexSpec {
    std::string name;
    std::vector<IndexColumnSpec> columns;
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;
};

}  // namespace velunder::jet
