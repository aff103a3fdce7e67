#include "jet/database/ComplexColumns.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

#include "jet/format/ByteReader.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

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

const CatalogEntry* entryWithId(const Database& db, int64_t id) {
    for (const auto& e : db.catalog()) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

Bytes inflateAll(std::span<const uint8_t> in, size_t expected) {
    Bytes out(std::max<size_t>(expected, 64));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw JetError("zlib cannot start");
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out == out.size()) {
            out.resize(out.size() * 2);
        }
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && z.avail_out != 0) {
            break;  // the input ends before the stream does
        }
        if (rc == Z_BUF_ERROR) {
            rc = Z_OK;
        }
    }
    const size_t n = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw JetError("its compressed data is damaged (zlib error " + std::to_string(rc) + ")");
    }
    out.resize(n);
    return out;
}

}  // namespace

const std::vector<std::vector<Value>>& ComplexValues::of(int32_t id) const {
    static const std::vector<std::vector<Value>> none;
    auto it = byId.find(id);
    return it == byId.end() ? none : it->second;
}

int ComplexValues::column(const std::string& name) const {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

Bytes decodeAttachmentData(std::span<const uint8_t> stored) {
    if (stored.size() < 8) {
        throw JetError("attachment data of " + std::to_string(stored.size()) +
                       " bytes is shorter than its 8-byte header");
    }
    const uint32_t kind = le32(stored.data());
    const uint32_t length = le32(stored.data() + 4);
    Bytes content;
    if (kind == 1) {
        content = inflateAll(stored.subspan(8), length);
    } else if (kind == 0) {
        content.assign(stored.begin() + 8, stored.end());
    } else {
        throw JetError("attachment data of unknown kind " + std::to_string(kind));
    }
    if (content.size() < 4) {
        throw JetError("attachment content of " + std::to_string(content.size()) +
                       " bytes has no header");
    }
    const uint32_t header = le32(content.data());
    const size_t end = std::min<size_t>(length, content.size());
    if (header < 4 || header > end) {
        throw JetError("attachment header of " + std::to_string(header) + " bytes in " +
                       std::to_string(end));
    }
    return Bytes(content.begin() + header, content.begin() + static_cast<ptrdiff_t>(end));
}

namespace {

// The lookup without the table and column named in its errors.
ComplexColumnTables lookUpComplexColumn(const Database& db, const TableDef& table,
                                        const ColumnDef& column) {
    // MSysComplexColumns names each complex column's flat table and value type.
    const TableDef sys = db.tableDef("MSysComplexColumns");
    const int idAt = columnIndex(sys, "ComplexID");
    const int flatAt = columnIndex(sys, "FlatTableID");
    const int typeAt = columnIndex(sys, "ComplexTypeObjectID");
    const int tableAt = columnIndex(sys, "ConceptualTableID");
    if (idAt < 0 || flatAt < 0 || typeAt < 0 || tableAt < 0) {
        throw JetError("MSysComplexColumns lacks one of its columns");
    }
    int64_t flatId = -1;
    int64_t typeId = -1;
    RowCursor c = db.rows(sys);
    std::vector<Value> row;
    while (c.next(row)) {
        if (whole(row[static_cast<size_t>(idAt)]) == int64_t{column.complexTypeId} &&
            whole(row[static_cast<size_t>(tableAt)]) == int64_t{table.tdefPage}) {
            flatId = whole(row[static_cast<size_t>(flatAt)]).value_or(-1);
            typeId = whole(row[static_cast<size_t>(typeAt)]).value_or(-1);
        }
    }
    const CatalogEntry* flat = entryWithId(db, flatId);
    if (!flat) {
        throw JetError("MSysComplexColumns names no flat table for complex id " +
                       std::to_string(column.complexTypeId));
    }
    const CatalogEntry* type = entryWithId(db, typeId);
    return {*flat, typeId, type ? type->name : std::string()};
}

}  // namespace

ComplexColumnTables findComplexColumnTables(const Database& db, const TableDef& table,
                                            const ColumnDef& column) {
    try {
        return lookUpComplexColumn(db, table, column);
    } catch (const JetError& e) {
        throw JetError("table '" + table.name + "', column '" + column.name + "': " + e.what());
    }
}

ComplexValues readComplexValues(const Database& db, const TableDef& table,
                                const ColumnDef& column) {
    const std::string where = "table '" + table.name + "', column '" + column.name + "'";
    try {
        const ComplexColumnTables tables = lookUpComplexColumn(db, table, column);
        const CatalogEntry* flat = &tables.flat;
        std::vector<Value> row;
        ComplexValues out;
        out.flatTable = flat->name;
        const std::string& typeName = tables.kindTable;
        if (typeName == "MSysComplexType_Attachment") {
            out.kind = ComplexKind::Attachment;
        } else if (typeName.rfind("MSysComplexTypeVH_", 0) == 0) {
            out.kind = ComplexKind::VersionHistory;
        } else if (typeName.rfind("MSysComplexType_", 0) == 0) {
            out.kind = ComplexKind::MultiValue;
        } else {
            throw JetError("its value type (object " + std::to_string(tables.kindId) +
                           (typeName.empty() ? "" : ", '" + typeName + "'") +
                           ") is not one this engine knows");
        }
        const TableDef ft = db.tableDef(*flat);
        int ownerAt = -1;
        int keyAt = -1;
        std::vector<size_t> valueAt;
        for (size_t i = 0; i < ft.columns.size(); ++i) {
            const ColumnDef& fc = ft.columns[i];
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
                valueAt.push_back(i);
                out.names.push_back(fc.name);
                out.columns.push_back(fc);
            }
        }
        if (ownerAt < 0) {
            throw JetError("its flat table '" + ft.name + "' has no link to its owner rows");
        }
        const int dataAt = out.kind == ComplexKind::Attachment ? out.column("FileData") : -1;
        std::vector<std::pair<int64_t, std::pair<int32_t, std::vector<Value>>>> all;
        RowCursor fr = db.rows(ft);
        while (fr.next(row)) {
            const auto owner = whole(row[static_cast<size_t>(ownerAt)]);
            if (!owner) {
                continue;  // a value no row owns
            }
            std::vector<Value> values;
            for (size_t i : valueAt) {
                values.push_back(std::move(row[i]));
            }
            if (dataAt >= 0) {
                auto& v = values[static_cast<size_t>(dataAt)];
                if (const auto* b = std::get_if<Bytes>(&v)) {
                    v = decodeAttachmentData(*b);
                }
            }
            const int64_t key = keyAt >= 0 ? whole(row[static_cast<size_t>(keyAt)]).value_or(0)
                                           : static_cast<int64_t>(all.size());
            all.push_back({key, {static_cast<int32_t>(*owner), std::move(values)}});
        }
        // The values of a row in the order they were added (the flat table's counter).
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, value] : all) {
            out.byId[value.first].push_back(std::move(value.second));
        }
        return out;
    } catch (const JetError& e) {
        throw JetError(where + ": " + e.what());
    }
}

}  // namespace velunder::jet
