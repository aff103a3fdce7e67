/*
 * Turns table definitions, indexes and relationships read from one database into the designs a
 * writer needs, and runs a whole copy from them. copyDatabase opens a DatabaseWriter on the target
 * and hands it to a DatabaseCarry, which creates the objects first and then fills in queries,
 * relationships and rows. DatabaseCarry in turn calls back into tableDesignOf and
 * relationshipDesignOf for each definition it carries. What the target format cannot hold is
 * refused with a JetError, while smaller losses reach the caller as notices. An error during the
 * carrying discards the writer before it is passed on.
 */
#include "jet/write/DatabaseCopy.h"

#include <algorithm>
#include <optional>

#include "jet/format/JetError.h"
#include "jet/page/FileId.h"
#include "jet/write/DatabaseCarry.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::jet {

namespace {

// A property that is missing and one that holds something other than text look the same to the
// caller: both give nothing.
std::optional<std::string> textProperty(const ColumnDef& c, const char* name) {
    const Property* p = findProperty(c.properties, name);
    if (p) {
        if (auto* s = std::get_if<std::string>(&p->value)) {
            return *s;
        }
    }
    return std::nullopt;
}

// Accepts a yes/no value stored either as a bool or as a byte, where any nonzero byte counts as
// true. Other value types give nothing, as a missing property does, so the caller's value_or
// default applies to both.
std::optional<bool> boolProperty(const ColumnDef& c, const char* name) {
    const Property* p = findProperty(c.properties, name);
    if (!p) {
        return std::nullopt;
    }
    if (auto* b = std::get_if<bool>(&p->value)) {
        return *b;
    }
    if (auto* u = std::get_if<uint8_t>(&p->value)) {
        return *u != 0;
    }
    return std::nullopt;
}

}  // namespace

bool takesExtendedDates(const Format& target) {
    // An Access 2016 file becomes an Access 2019 file for them (DatabaseWriter::createTable).
    return target.has.extendedDateType || target.version == JetVersion::Ace16;
}

// Builds the columns first, then the indexes. A column that cannot be carried throws instead of
// being dropped, and DatabaseCarry calls this before createTable, so the writer never sees a
// partial design. Object flags are left to the caller, which sets them for the hidden tables of
// complex columns.
TableDesign tableDesignOf(const TableDef& def, const Format& source, const Format& target) {
    TableDesign design;
    design.name = def.name;
    for (const ColumnDef& c : def.columns) {
        if (!c.knownType()) {
            throw JetError("table '" + def.name + "', column '" + c.name + "' has type code " +
                           std::to_string(c.typeCode) + ", which cannot be copied");
        }
        // Kinds of Access 2007 and later that the target has no room for, or that this copy
        // does not write.
        const char* newer = c.type == ColumnType::Complex && !target.has.complexColumns
                                ? "an attachment, multi-value or version-history"
                            : c.type == ColumnType::BigInt && !target.has.largeNumberType
                                ? "a Large Number"
                            : c.type == ColumnType::DateTimeExt && !takesExtendedDates(target)
                                ? "a Date/Time Extended"
                                : nullptr;
        if (newer) {
            throw JetError("table '" + def.name + "', column '" + c.name + "' is " + newer +
                           " column, which this copy cannot put into " + target.productName +
                           " files; the file is not copied");
        }
        // Calculated columns stay calculated where the target has them; elsewhere they become
        // ordinary columns holding the stored results.
        const std::optional<std::string> expression =
            c.isCalculated() && target.has.calculatedColumns ? textProperty(c, "Expression")
                                                             : std::nullopt;
        // Reached when the target has no calculated columns, and also when it has them but the
        // source column carries no Expression text. Other types then continue as ordinary columns;
        // a decimal cannot.
        if (c.isCalculated() && !expression && c.type == ColumnType::Numeric) {
            throw JetError("table '" + def.name + "', column '" + c.name +
                           "' is a calculated decimal whose stored values each have a scale of "
                           "their own, which no Decimal column holds exactly (an Access 2016 "
                           "file keeps it calculated); the file is not copied");
        }
        ColumnDesign s;
        s.name = c.name;
        s.type = c.type;
        // A version history's column, and the columns of a complex column's hidden table, say
        // so in their flags; the calculated flag is the expression's.
        s.complexFlags = uint8_t(c.extFlags & (kColumnExtComplexKey | kColumnExtComplexOwner |
                                               kColumnExtAttachment | kColumnExtVersionHistory));
        if (c.type == ColumnType::Text) {
            // The definition counts bytes and the design counts characters: 100 bytes at 2 bytes
            // per character give 50. A result of 0 is raised to 1.
            s.length = uint16_t(c.length / source.column.textBytesPerChar);
            if (s.length == 0) {
                s.length = 1;
            }
        } else if (c.type == ColumnType::Binary) {
            s.length = c.length == 0 ? 1 : c.length;
        } else if (c.typeCode == kTypeSystemBinary) {
            // This branch tests the raw type code, because the design describes such a column as
            // Binary plus the objectStorage mark. Its length is taken as it is, without the
            // minimum of 1 used above.
            s.type = ColumnType::Binary;
            s.objectStorage = true;
            s.length = c.length;
        }
        if (c.type == ColumnType::Numeric) {
            s.precision = c.precision;
            s.scale = c.scale;
        }
        // A Yes/No column is never marked required, whatever its nullable flag says.
        s.required = !c.nullable() && c.type != ColumnType::Boolean;
        // A column without the property keeps none: zero-length text stays allowed in it.
        s.allowZeroLength = boolProperty(c, "AllowZeroLength");
        s.fixedLength = c.type == ColumnType::Text && c.isFixed();
        // Where the source format has compressed text, the column's own flag decides. Otherwise
        // only the property can say, and a column without it is compressed.
        s.compressedUnicode = source.has.compressedText
                                  ? c.compressedUnicode()
                                  : boolProperty(c, "UnicodeCompression").value_or(true);
        if (c.isAutoNumber()) {
            s.autoIncrement = true;
            if (c.type == ColumnType::Long) {
                // The next number stays the one the source would give.
                s.seed = int32_t(std::max<uint32_t>(def.lastAutoNumber, 0) + 1);
                // A last number of 41 gives 42, and 0 gives 1. A sum that does not fit a positive
                // 32-bit number comes out below 1 after the cast and starts at 1.
                if (s.seed < 1) {
                    s.seed = 1;
                }
            }
        }
        s.defaultValue = textProperty(c, "DefaultValue");
        if (s.autoIncrement && s.type == ColumnType::Guid && s.defaultValue == "GenGUID()") {
            s.defaultValue.reset();  // written again for every replication-ID autonumber
        }
        s.description = textProperty(c, "Description");
        if (target.has.complexColumns) {
            s.appendOnly =
                c.type == ColumnType::Memo && boolProperty(c, "AppendOnly").value_or(false);
            s.allowMultipleValues = c.type == ColumnType::Complex &&
                                    boolProperty(c, "AllowMultipleValues").value_or(false);
        }
        // Must stay after the general settings, since it overrides the length, precision, scale
        // and compression they took from the stored column.
        if (expression) {
            s.expression = expression;
            s.describedTypeCode = c.typeCode;
            s.compressedUnicode = false;
            if (c.type == ColumnType::Text) {
                s.length = 255;  // the descriptor's length counts the wrapping, not characters
            } else if (c.type == ColumnType::Numeric) {
                s.precision = 28;  // each result has its own scale
                s.scale = 0;
            }
        }
        design.columns.push_back(std::move(s));
    }
    // In the order of their numbers, which the copy gives them again (the definition lists them
    // by name).
    std::vector<const IndexDef*> indexes;
    for (const IndexDef& ix : def.indexes) {
        indexes.push_back(&ix);
    }
    // Sorts pointers, so the definition itself stays untouched; indexes with equal numbers keep
    // the order they had there.
    std::stable_sort(indexes.begin(), indexes.end(),
                     [](const IndexDef* a, const IndexDef* b) { return a->number < b->number; });
    for (const IndexDef* index : indexes) {
        const IndexDef& ix = *index;
        if (ix.foreignKey() || ix.relationshipSide != 0) {
            continue;  // made again with the relationship
        }
        IndexDesign is;
        is.name = ix.name;
        is.primaryKey = ix.primaryKey();
        is.unique = ix.unique();
        is.ignoreNulls = ix.ignoreNulls();
        is.required = ix.required();
        for (const IndexColumn& ic : ix.columns) {
            is.columns.push_back({ic.name, ic.ascending});
        }
        // Every logical index keeps its name and flags; the writer lets those alike share a
        // real index.
        design.indexes.push_back(std::move(is));
    }
    return design;
}

// DatabaseCarry may still change the table and column names in the result, when a replaced table
// spells them differently.
RelationshipDesign relationshipDesignOf(const Relationship& r) {
    RelationshipDesign s;
    s.name = r.name;
    s.table = r.table;
    s.columns = r.columns;
    s.referencedTable = r.referencedTable;
    s.referencedColumns = r.referencedColumns;
    s.flags = r.flags;
    return s;
}

// Both remarks can apply to one relationship and are then joined by "; ". The wording follows the
// count: "1 row of table 'A' names no row", but "3 rows of table 'A' name no row".
std::optional<std::string> relationshipRemark(const RelationshipOutcome& o) {
    std::string text;
    if (o.enforcementRequested && !o.enforced) {
        text = "relationship '" + o.name +
               "' was made without enforced integrity: " + std::to_string(o.orphanRows) +
               (o.orphanRows == 1 ? " row" : " rows") + " of table '" + o.table + "' name" +
               (o.orphanRows == 1 ? "s" : "") + " no row of table '" + o.referencedTable + "'";
    }
    if (o.name != o.requestedName) {
        text += (text.empty() ? "" : "; ") + std::string("relationship '") + o.requestedName +
                "' is named '" + o.name + "', as table '" + o.table +
                "' has another index of that name";
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

void copyDatabase(const Database& source, const std::filesystem::path& target, JetVersion version,
                  const CopyOptions& options) {
    if (auto id = source.file().id(); id && sameFile(target, *id)) {
        throw JetError("the copy cannot replace the file it is made from (" + target.string() +
                       "); name another file");
    }
    // Wrapped because DatabaseCarry calls its notice without testing it, and calling an empty
    // std::function throws. Progress needs no wrapper, as carryRows tests it first.
    auto notice = [&](const std::string& text) {
        if (options.notice) {
            options.notice(text);
        }
    };
    WriterOptions writerOptions;
    // The copy keeps the source's password: the header's, or the one its encryption took.
    writerOptions.password =
        options.password.value_or(source.officePassword().value_or(source.header().password));
    // Stands outside the try block so that the handler has a writer to discard.
    DatabaseWriter writer(target, version, writerOptions);
    try {
        // No tables are named in the plan, so each one is kept and the replacement callback is
        // never asked for.
        CarryPlan plan;
        plan.relationships = options.relationships;
        plan.progress = options.progress;
        plan.notice = notice;
        DatabaseCarry carry(source, writer, std::move(plan));
        // Has to run before carryRows, which walks the list of tables and handles filled here.
        carry.carryObjects();
        carry.carryRows();
        writer.close();
        // The version can differ from the one asked for because creating a table with extended
        // dates may raise it.
        if (writer.version() != version) {
            notice("the copy is an " + std::string(Format::of(writer.version()).productName) +
                   " file: its Date/Time Extended columns need that format, which Access " +
                   "versions before 2019 do not open");
        }
        for (const RelationshipOutcome& o : writer.relationships()) {
            if (auto remark = relationshipRemark(o)) {
                notice(*remark);
            }
        }
    } catch (...) {
        // Exceptions thrown by the caller's own progress or notice callbacks arrive here too, and
        // are rethrown unchanged.
        writer.discard();  // the target stays as it was
        throw;
    }
}

}  // namespace velunder::jet
