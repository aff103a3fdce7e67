#include "jet/write/DatabaseCopy.h"

#include <optional>

#include "jet/format/JetError.h"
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

}  // namespace

TableSpec tableSpecOf(const TableDef& def, const Format& source) {
    TableSpec tableSpec;
    tableSpec.name = def.name;
    for (const ColumnDef& c : def.columns) {
        if (!c.knownType()) {
            throw JetError("table '" + def.name + "', column '" + c.name + "' has type code " +
                           std::to_string(c.typeCode) + ", which cannot be copied");
        }
        // Kinds of Access 2007 and later that the Jet 3 and Jet 4 formats have no room for.
        const char* newer = c.type == ColumnType::Complex       ? "an attachment, multi-value or "
                                                                  "version-history"
                            : c.type == ColumnType::BigInt      ? "a Large Number"
                            : c.type == ColumnType::DateTimeExt ? "a Date/Time Extended"
                                                                : nullptr;
        if (newer) {
            throw JetError("table '" + def.name + "', column '" + c.name + "' is " + newer +
                           " column, which Access 2000 and Access 97 files cannot hold; the "
                           "file is not copied");
        }
        if (c.isCalculated() && c.type == ColumnType::Numeric) {
            throw JetError("table '" + def.name + "', column '" + c.name +
                           "' is a calculated decimal whose stored values each have a scale of "
                           "their own, which no Decimal column holds exactly; the file is not "
                           "copied");
        }
        ColumnSpec s;
        s.name = c.name;
        s.type = c.type;
        if (c.type == ColumnType::Text) {
            s.length = uint16_t(c.length / source.column.textBytesPerChar);
            if (s.length == 0) {
                s.length = 1;
            }
        } else if (c.type == ColumnType::Binary) {
            s.length = c.length == 0 ? 1 : c.length;
        }
        if (c.type == ColumnType::Numeric) {
            s.precision = c.precision;
            s.scale = c.scale;
        }
        s.required = !c.nullable() && c.type != ColumnType::Boolean;
        s.allowZeroLength = boolProperty(c, "AllowZeroLength").value_or(false);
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
        tableSpec.columns.push_back(std::move(s));
    }
    for (const IndexDef& ix : def.indexes) {
        if (ix.foreignKey() || ix.relationshipSide != 0) {
            continue;  // relationships are not copied
        }
        IndexSpec is;
        is.name = ix.name;
        is.primaryKey = ix.primaryKey();
        is.unique = ix.unique();
        is.ignoreNulls = ix.ignoreNulls();
        is.required = ix.required();
        for (const IndexColumn& ic : ix.columns) {
            is.columns.push_back({ic.name, ic.ascending});
        }
        // Several logical indexes may share one real index; one copy is enough.
        bool duplicate = false;
        for (const auto& other : tableSpec.indexes) {
            if (other.columns.size() == is.columns.size()) {
                bool same = true;
                for (size_t k = 0; k < is.columns.size(); ++k) {
                    same = same && other.columns[k].column == is.columns[k].column &&
                           other.columns[k].ascending == is.columns[k].ascending;
                }
                duplicate = duplicate || same;
            }
        }
        if (!duplicate) {
            tableSpec.indexes.push_back(std::move(is));
        }
    }
    return tableSpec;
}

void copyDatabase(const Database& source, const std::filesystem::path& target, JetVersion version,
                  const std::function<void(const std::string&)>& progress) {
    try {
        DatabaseWriter writer(target, version);
        std::vector<Value> row;
        for (const std::string& name : source.tableNames()) {
            if (progress) {
                progress(name);
            }
            TableDef def = source.tableDef(name);
            size_t handle = writer.createTable(tableSpecOf(def, source.header().format()));
            RowCursor rows = source.rows(def);
            while (rows.next(row)) {
                writer.appendRow(handle, row);
            }
        }
        writer.close();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(target, ec);
        throw;
    }
}

}  // namespace velunder::jet
