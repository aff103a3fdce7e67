#include "jet/write/DatabaseCopy.h"

#include <algorithm>
#include <optional>

#include "jet/database/ComplexColumns.h"
#include "jet/format/JetError.h"
#include "jet/page/FileId.h"
#include "jet/write/ApplicationCopy.h"
#include "jet/write/CarriedObjects.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::jet {

namespace {

std::optional<std::string> textProperty(const ColumnDef& c, const char* name) {
    const Property* p = findProperty(c.properties, name);
    if (p) {
        if (auto* s = std::get_if<std::string>(&p->value)) {
            return *s;
        }
    }
    return std::nullopt;
}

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

// A table the copy writes: its definition in the source and its handle in the copy.
struct CopiedTable {
    TableDef def;
    size_t handle = 0;
    bool user = true;  // a user table (named in progress) rather than a complex column's own
};

// Makes the hidden tables of the complex columns of `table` (copied as `handle`): each column's
// table of values, as the source has it, and the template of its kind where the new file does
// not have that already (a version history's). Their rows are copied with the user tables'.
void copyComplexColumns(const Database& source, const CopiedTable& table, DatabaseWriter& writer,
                        const Format& target, std::vector<CopiedTable>& tables) {
    for (const ColumnDef& c : table.def.columns) {
        if (c.type != ColumnType::Complex) {
            continue;
        }
        try {
            const ComplexColumnTables where = findComplexColumnTables(source, table.def, c);
            if (where.kindTable.empty()) {
                throw JetError("MSysComplexColumns names no template for its kind of values");
            }
            auto hidden = [&](const CatalogEntry& entry) {
                TableDef def = source.tableDef(entry);
                TableDesign design = tableDesignOf(def, source.header().format(), target);
                design.objectFlags = int32_t(entry.flags);
                return std::pair{std::move(def), writer.createTable(design)};
            };
            if (!writer.hasTable(where.kindTable)) {
                const CatalogEntry* kind = source.findTable(where.kindTable);
                if (!kind) {
                    throw JetError("its template '" + where.kindTable + "' is not in the file");
                }
                hidden(*kind);  // a template holds no rows
            }
            auto [flat, handle] = hidden(where.flat);
            writer.addComplexColumn(table.handle, c.name, handle, where.kindTable);
            tables.push_back({std::move(flat), handle, false});
        } catch (const JetError& e) {
            throw JetError(e, "table '" + table.def.name + "', column '" + c.name +
                                  "': " + e.what() + "; the file is not copied");
        }
    }
}

}  // namespace

bool takesExtendedDates(const Format& target) {
    // An Access 2016 file becomes an Access 2019 file for them (DatabaseWriter::createTable).
    return target.has.extendedDateType || target.version == JetVersion::Ace16;
}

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
            s.length = uint16_t(c.length / source.column.textBytesPerChar);
            if (s.length == 0) {
                s.length = 1;
            }
        } else if (c.type == ColumnType::Binary) {
            s.length = c.length == 0 ? 1 : c.length;
        } else if (c.typeCode == kTypeSystemBinary) {
            s.type = ColumnType::Binary;
            s.objectStorage = true;
            s.length = c.length;
        }
        if (c.type == ColumnType::Numeric) {
            s.precision = c.precision;
            s.scale = c.scale;
        }
        s.required = !c.nullable() && c.type != ColumnType::Boolean;
        // A column without the property keeps none: zero-length text stays allowed in it.
        s.allowZeroLength = boolProperty(c, "AllowZeroLength");
        s.fixedLength = c.type == ColumnType::Text && c.isFixed();
        s.compressedUnicode = source.has.compressedText
                                  ? c.compressedUnicode()
                                  : boolProperty(c, "UnicodeCompression").value_or(true);
        if (c.isAutoNumber()) {
            s.autoIncrement = true;
            if (c.type == ColumnType::Long) {
                // The next number stays the one the source would give.
                s.seed = int32_t(std::max<uint32_t>(def.lastAutoNumber, 0) + 1);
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
    auto notice = [&](const std::string& text) {
        if (options.notice) {
            options.notice(text);
        }
    };
    WriterOptions writerOptions;
    // The copy keeps the source's password: the header's, or the one its encryption took.
    writerOptions.password =
        options.password.value_or(source.officePassword().value_or(source.header().password));
    DatabaseWriter writer(target, version, writerOptions);
    try {
        const Format& format = Format::of(version);
        std::vector<CopiedTable> tables;
        for (const std::string& name : source.tableNames()) {
            TableDef def = source.tableDef(name);
            size_t handle =
                writer.createTable(tableDesignOf(def, source.header().format(), format));
            tables.push_back({std::move(def), handle, true});
            if (format.has.complexColumns) {
                const CopiedTable table = tables.back();
                copyComplexColumns(source, table, writer, format, tables);
            }
        }
        // Access's hidden tables, where its objects go along; and then everything else the file
        // holds besides tables and relationships.
        const CatalogueCarrier carrier(source, format);
        const std::optional<std::string> stay = whyAccessObjectsStay(source, format);
        if (!stay) {
            for (const CatalogEntry& e : source.catalog()) {
                if (!isAccessTable(e) || writer.hasTable(e.name)) {
                    continue;
                }
                tables.push_back({source.tableDef(e), carrier.carryTable(e, writer), false});
                if (format.has.complexColumns) {
                    const CopiedTable table = tables.back();
                    copyComplexColumns(source, table, writer, format, tables);
                }
            }
        }
        copyApplication(source, carrier, writer, stay, notice);
        // Relationships before the rows: the index of an enforced one collects their keys.
        if (options.relationships) {
            for (const Relationship& r : readRelationships(source)) {
                const CatalogEntry* a = source.findTable(r.table);
                const CatalogEntry* b = source.findTable(r.referencedTable);
                auto system = [](const CatalogEntry* e) {
                    return e && e->kind == ObjectKind::SystemTable;
                };
                if (system(a) && system(b)) {
                    continue;
                }
                if (!a || !b || a->kind != ObjectKind::Table || b->kind != ObjectKind::Table) {
                    notice("relationship '" + r.name + "' between '" + r.table + "' and '" +
                           r.referencedTable + "' was left out: " +
                           (!a || a->kind != ObjectKind::Table ? r.table : r.referencedTable) +
                           " is not a table of the file");
                    continue;
                }
                try {
                    writer.addRelationship(relationshipDesignOf(r));
                } catch (const JetError& e) {
                    notice(std::string(e.what()) + "; the relationship was left out");
                }
            }
        }
        std::vector<Value> row;
        for (const CopiedTable& t : tables) {
            if (options.progress && t.user) {
                options.progress(t.def.name);
            }
            // Complex values as stored: attachments keep Access's own compression.
            RowCursor rows = source.rows(t.def);
            while (rows.next(row)) {
                writer.appendRow(t.handle, row);
            }
        }
        writer.close();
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
        writer.discard();  // the target stays as it was
        throw;
    }
}

}  // namespace velunder::jet
