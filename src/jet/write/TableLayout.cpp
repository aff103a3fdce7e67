/*
 * Checks a table design against what the file format can hold and works out how each column is
 * stored: type code, flags, length, and its place in the row's fixed area or among the variable
 * columns. TableLayout::build drives it, first validating names and columns, then walking the
 * columns in design order with two running counters. Calculated columns are laid out by a function
 * of their own. Designs of system tables skip the checks, so their caller must pass one that
 * already fits. A design that fails a check ends in a JetError and yields no layout.
 */
#include "jet/write/TableLayout.h"

#include <set>

#include "common/AsciiCase.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

// A calculated column keeps its result wrapped in 23 bytes of its own (docs/format.md#calculated
// columns), always among the variable columns. Access describes one of a fixed-size result as
// 39 bytes long, one of a text result as 509, and a long-text result as Text of length 0.
constexpr uint16_t kCalculatedFixedLength = 39;
constexpr uint16_t kCalculatedTextLength = 509;

// Starts from the values for a fixed-size result and then overrides them by type. longValue
// follows the design's type, so a Memo result stays a long value although its descriptor says
// Text. The caller assigns varIndex.
void layOutCalculated(ColumnLayout& c) {
    const ColumnType type = c.design.type;
    c.fixed = false;
    c.longValue = type == ColumnType::Memo;
    c.typeCode = uint8_t(type);
    c.storedLength = kCalculatedFixedLength;
    if (type == ColumnType::Memo) {
        c.typeCode = uint8_t(ColumnType::Text);
        c.storedLength = 0;
    } else if (type == ColumnType::Text) {
        c.storedLength = kCalculatedTextLength;
    } else if (type == ColumnType::Boolean) {
        // A yes/no column keeps its value in the null mask; a calculated one stores a byte and
        // is described as Integer, as Access writes it.
        c.typeCode = uint8_t(ColumnType::Integer);
    }
    // Comes last to win over the codes chosen above. It changes the descriptor's type code alone;
    // the stored length still follows the type of the results.
    if (c.design.describedTypeCode) {
        c.typeCode = *c.design.describedTypeCode;
    }
    // These flags are final, because build moves on to the next column without reaching its own
    // flag steps.
    c.flags = kColumnUpdatable;
    // Not the compressed flag: Access compresses a text result where it saves room all the same.
    c.extFlags = kColumnExtCalculated;
}

// Throws at the first rule broken. The type is checked before anything else, as the later rules
// depend on it.
void checkColumn(const std::string& table, const ColumnDesign& c, const Format& format) {
    std::string where = "column '" + c.name + "' of table '" + table + "'";
    if (!isKnownType(c.type)) {
        throw JetError(where + " has an unknown type code " + std::to_string(int(c.type)));
    }
    // Binary columns of the ACE versions (those with complex columns) hold up to 510 bytes, as
    // Access's own MSysCompactError.ErrorRecid does; text columns 255 characters everywhere.
    const unsigned most = c.objectStorage ? format.row.maxSize
                          : c.type == ColumnType::Binary && format.has.complexColumns ? 510
                                                                                      : 255;
    // The limit above was raised to the row size for any column marked as object storage; this
    // confines the raise to Binary, so a Text column can't use it to pass 255.
    if (c.objectStorage && c.type != ColumnType::Binary) {
        throw JetError(where + ": only a Binary column can hold Access's object storage");
    }
    // The length of other types is ignored, so it isn't checked.
    if ((c.type == ColumnType::Text || c.type == ColumnType::Binary) &&
        (c.length < 1 || c.length > most)) {
        throw JetError(where + ": size " + std::to_string(c.length) + " is outside 1.." +
                       std::to_string(most));
    }
    if (c.type == ColumnType::BigInt && !format.has.largeNumberType) {
        throw JetError(where + ": " + format.productName + " files have no Large Number type");
    }
    if (c.type == ColumnType::DateTimeExt && !format.has.extendedDateType) {
        throw JetError(where + ": " + format.productName +
                       " files have no Date/Time Extended type");
    }
    if (c.type == ColumnType::Complex && !format.has.complexColumns) {
        throw JetError(where + ": " + columnTypeName(c.type) + " columns cannot be written into " +
                       std::string(format.productName) + " files");
    }
    constexpr uint8_t kComplexFlags = kColumnExtComplexKey | kColumnExtComplexOwner |
                                      kColumnExtAttachment | kColumnExtVersionHistory;
    // Refuses bits outside the four allowed ones, and any bit at all where the format has no
    // complex columns.
    if ((c.complexFlags & ~kComplexFlags) != 0 ||
        (c.complexFlags != 0 && !format.has.complexColumns)) {
        throw JetError(where + ": extended flags " + std::to_string(c.complexFlags) +
                       " are not those of a complex column's values");
    }
    if (c.expression) {
        if (!format.has.calculatedColumns) {
            throw JetError(where + ": " + format.productName + " files have no calculated columns");
        }
        const bool resultType = c.type != ColumnType::Binary && c.type != ColumnType::Ole &&
                                c.type != ColumnType::Guid && c.type != ColumnType::BigInt;
        // The message names the first reason that applies: autonumber, then fixed length, then the
        // type. An autonumber Guid is thus reported as giving autonumbers.
        if (!resultType || c.autoIncrement || c.fixedLength) {
            throw JetError(where + ": a calculated column cannot give " +
                           (c.autoIncrement ? std::string("autonumbers")
                            : c.fixedLength ? std::string("fixed-length text")
                                            : columnTypeName(c.type) + std::string(" results")));
        }
    }
    if (c.fixedLength && c.type != ColumnType::Text) {
        throw JetError(where + ": only Text columns can be declared fixed-length");
    }
    if (c.type == ColumnType::Numeric) {
        if (!format.has.decimalType) {
            throw JetError(where + ": " + format.productName + " files have no Decimal type");
        }
        // Scale may equal precision: 5 and 5 pass, with all digits behind the decimal point, while
        // 5 and 6 are refused.
        if (c.precision < 1 || c.precision > 28 || c.scale > c.precision) {
            throw JetError(where + ": Decimal precision " + std::to_string(c.precision) +
                           " and scale " + std::to_string(c.scale) +
                           " are outside precision 1..28, scale 0..precision");
        }
    }
    // The increment and seed rules apply to Guid columns too; these pass with the default of 1 for
    // both.
    if (c.autoIncrement) {
        if (c.type != ColumnType::Long && c.type != ColumnType::Guid) {
            throw JetError(where +
                           ": only Long Integer and Replication ID columns can be "
                           "autonumbers");
        }
        if (c.increment != 1) {
            throw JetError(where + ": autonumber increment " + std::to_string(c.increment) +
                           " is not supported (Jet files here can only count up by 1)");
        }
        if (c.seed < 1) {
            throw JetError(where + ": autonumber seed " + std::to_string(c.seed) +
                           " must be 1 or more");
        }
    }
}

}  // namespace

// Object names: 1..64 characters, none of the characters Access forbids in names.
void checkObjectName(const std::string& what, const std::string& name) {
    // Must precede the look at the first character below, as front() is undefined on an empty
    // string.
    if (name.empty()) {
        throw JetError(what + " has an empty name");
    }
    size_t chars = 0;
    // Read as unsigned, so that bytes from 0x80 up aren't negative and mistaken for control
    // characters. The bytes of a multi-byte UTF-8 character are all in that range and can't match
    // a forbidden one.
    for (unsigned char c : name) {
        // Counts characters, not bytes, by passing over UTF-8 continuation bytes: "é" is C3 A9 and
        // counts once. A name of 64 characters can therefore be longer than 64 bytes.
        if ((c & 0xC0) != 0x80) {
            ++chars;
        }
        if (c < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']') {
            throw JetError(what + " '" + name +
                           "': names cannot hold control characters or . ! ` [ ]");
        }
    }
    if (chars > 64) {
        throw JetError(what + " '" + name + "' is longer than 64 characters");
    }
    if (name.front() == ' ') {
        throw JetError(what + " '" + name + "' begins with a space");
    }
}

TableLayout TableLayout::build(const TableDesign& design, const Format& format, bool system) {
    TableLayout t;
    t.name = design.name;
    t.system = system;
    if (!system) {
        checkObjectName("table", design.name);
        if (design.columns.empty()) {
            throw JetError("table '" + design.name + "' has no columns");
        }
        if (design.columns.size() > format.row.maxColumns) {
            throw JetError("table '" + design.name + "' has " +
                           std::to_string(design.columns.size()) +
                           " columns; at most 255 are allowed");
        }
        // Names are compared in lower case, so "ID" and "Id" clash; the message shows the second
        // one as it was given.
        std::set<std::string> seen;
        for (const auto& c : design.columns) {
            checkObjectName("column of table '" + design.name + "'", c.name);
            checkColumn(design.name, c, format);
            if (!seen.insert(asciiLowerCase(c.name)).second) {
                throw JetError("table '" + design.name + "' has two columns named '" + c.name +
                               "'");
            }
        }
    }
    // Both counters move in design order. Long, Text, Long, Text with 4-byte Longs gives the Longs
    // offsets 0 and 4 and the four columns varIndex 0, 0, 1, 1, ending with a fixed area of 8
    // bytes and 2 variable columns. A fixed column notes varIndex without advancing it, so it
    // holds the number of variable columns before it.
    uint16_t fixedOffset = 0;
    uint16_t varIndex = 0;
    for (size_t i = 0; i < design.columns.size(); ++i) {
        ColumnLayout c;
        c.design = design.columns[i];
        // The number is the position in the design; the definition's descriptors and long-value
        // maps refer to the column by it.
        c.number = uint16_t(i);
        ColumnType type = c.design.type;
        c.typeCode = uint8_t(type);
        // A calculated column takes a variable slot whatever its type and leaves the fixed offset
        // alone.
        if (c.design.expression) {
            layOutCalculated(c);
            c.varIndex = varIndex++;
            t.columns.push_back(std::move(c));
            continue;
        }
        const bool fixedText = type == ColumnType::Text && c.design.fixedLength;
        const bool storage = type == ColumnType::Binary && c.design.objectStorage;
        // Text and Binary are variable by type; these two options move them into the fixed area,
        // where each takes its full length in every row.
        c.fixed = !isVariableType(type) || fixedText || storage;
        c.longValue = isLongValueType(type);
        if (storage) {
            c.typeCode = kTypeSystemBinary;
            c.varIndex = varIndex;
            c.storedLength = c.design.length;
            c.fixedOffset = fixedOffset;
            fixedOffset = uint16_t(fixedOffset + c.storedLength);
            c.flags = kColumnFixed | kColumnUpdatable;
        } else if (fixedText) {
            c.varIndex = varIndex;
            // The design counts characters, the descriptor bytes: 10 characters at 2 bytes each
            // are stored as 20.
            c.storedLength = uint16_t(c.design.length * format.column.textBytesPerChar);
            c.fixedOffset = fixedOffset;
            fixedOffset = uint16_t(fixedOffset + c.storedLength);
            c.flags = kColumnFixed | kColumnUpdatable;
        } else if (c.fixed) {
            c.varIndex = varIndex;
            // A Boolean's value sits in the null mask, so its descriptor gets a nominal length of
            // 1 and offset 0 in place of a position in the fixed area.
            c.storedLength = type == ColumnType::Boolean ? 1 : fixedSizeOf(type);
            c.fixedOffset = type == ColumnType::Boolean ? 0 : fixedOffset;
            fixedOffset = uint16_t(fixedOffset + fixedSizeOf(type));
            c.flags = kColumnFixed | kColumnUpdatable;
        } else {
            // Here the slot is really used, so the counter advances. Text and Binary state a
            // length; other variable types keep the one a new ColumnLayout starts with.
            c.varIndex = varIndex++;
            if (type == ColumnType::Text) {
                c.storedLength = uint16_t(c.design.length * format.column.textBytesPerChar);
            } else if (type == ColumnType::Binary) {
                c.storedLength = c.design.length;
            }
            c.flags = kColumnUpdatable;
        }
        // The branches above assign flags outright, so extra bits can be added only from here on.
        // For user tables checkColumn has let through just Long and Guid, which is why anything
        // but Long is taken as Guid.
        if (c.design.autoIncrement) {
            c.flags |= type == ColumnType::Long ? kColumnAutoLong : kColumnAutoGuid;
        }
        if (type == ColumnType::Complex) {
            c.flags |= kColumnAutoLong;  // as Access marks every complex column
        }
        c.extFlags |= c.design.complexFlags;
        if (system) {
            c.flags |= kColumnSystem;
        }
        // Fixed-length Text gets this flag too when its design leaves compressedUnicode on; the
        // test looks at the type, not at how the column is stored.
        if (format.has.compressedText && c.design.compressedUnicode &&
            (type == ColumnType::Text || type == ColumnType::Memo)) {
            c.extFlags |= kColumnExtCompressed;
        }
        t.columns.push_back(std::move(c));
    }
    // After the last column the counters are the totals: the size of the fixed area and the number
    // of variable columns.
    t.fixedAreaSize = fixedOffset;
    t.varCount = varIndex;
    return t;
}

// Matches the exact spelling, letter case included, unlike the duplicate check in build. The
// pointer leads into columns and holds while that vector is unchanged; an unknown name gives
// nullptr.
const ColumnLayout* TableLayout::find(const std::string& column) const {
    for (const auto& c : columns) {
        if (c.design.name == column) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace velunder::jet
