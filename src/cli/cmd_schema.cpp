/*
 * Adds the "schema" command, which describes an Access file as a single JSON document. The action
 * walks the catalog and fills one ordered_json tree, using columnJson(), indexJson() and
 * propertiesJson() for the parts of a table, then adds relationships, query names, linked tables
 * and system tables. Keys come out in the order they are assigned, so moving an assignment changes
 * the output. The tree is printed at the end, so an exception on the way leaves stdout without a
 * partial document.
 */
#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/JsonValue.h"
#include "jet/api/Reading.h"

namespace velunder::cli {

namespace {

using nlohmann::ordered_json;

ordered_json propertiesJson(const jet::PropertyList& list) {
    ordered_json o = ordered_json::object();
    for (const auto& p : list) {
        std::string text;
        // The value goes through the export's own JSON text and is parsed back, so a date or
        // binary property has the same form here as in exported rows.
        appendJsonValue(text, p.value);
        // Should a name occur twice, the later value replaces the earlier one and keeps its place.
        o[p.name] = ordered_json::parse(text);
    }
    return o;
}

// The size a user sees: characters for text, bytes for everything else.
unsigned displaySize(const jet::ColumnDef& c, const jet::Format& f) {
    // The stored length of a text column counts bytes: 100 bytes at two bytes per character are
    // shown as 50.
    if (c.type == jet::ColumnType::Text) {
        return c.length / f.column.textBytesPerChar;
    }
    return c.length;
}

ordered_json columnJson(const jet::ColumnDef& c, const jet::Format& f) {
    ordered_json o;
    o["name"] = c.name;
    o["number"] = c.number;
    // An unknown type still gets an entry, and the raw code in "typeCode" tells which one it was.
    o["type"] = c.knownType() ? jet::columnTypeName(c.type) : "Unknown";
    o["typeCode"] = c.typeCode;
    o["size"] = displaySize(c, f);
    o["length"] = c.length;
    // Keys that apply to some columns only are left out elsewhere, so a reader must test for
    // "precision", "calculated" or "sortOrder" before using them.
    if (c.type == jet::ColumnType::Numeric) {
        o["precision"] = c.precision;
        o["scale"] = c.scale;
    }
    o["fixed"] = c.isFixed();
    o["nullable"] = c.nullable();
    o["autoNumber"] = c.isAutoNumber();
    o["compressedUnicode"] = c.compressedUnicode();
    o["hyperlink"] = c.isHyperlink();
    if (c.isCalculated()) {
        // The stored result's type is `type`; the expression Access computed it with:
        const jet::Property* e = jet::findProperty(c.properties, "Expression");
        o["calculated"] = true;
        // A calculated column whose expression is missing or not a string gets an empty string, so
        // the key is present whenever "calculated" is.
        o["expression"] = e && std::holds_alternative<std::string>(e->value)
                              ? std::get<std::string>(e->value)
                              : std::string();
    }
    if (c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Memo) {
        // Both the format's feature flag and a non-zero position for the sort version are
        // required; otherwise c.sortVersion is not consulted and no order is claimed.
        if (f.has.columnSortOrder && f.column.sortVersionAt != 0) {
            o["sortOrder"] = c.sortVersion == jet::kSortVersionGeneral2010 ? "General (Access 2010)"
                                                                           : "General - Legacy";
        }
    }
    o["flags"] = c.flags;
    o["properties"] = propertiesJson(c.properties);
    return o;
}

ordered_json indexJson(const jet::IndexDef& i, const jet::Database& db) {
    ordered_json o;
    o["name"] = i.name;
    // The primary key test comes first, so an index that is both is called "primaryKey"; the
    // separate booleans below still show both roles.
    o["kind"] = i.primaryKey() ? "primaryKey" : i.foreignKey() ? "foreignKey" : "index";
    ordered_json cols = ordered_json::array();
    for (const auto& c : i.columns) {
        // A braced list of pairs that each start with a string becomes a JSON object, here
        // {"name": ..., "order": ...}.
        cols.push_back({{"name", c.name}, {"order", c.ascending ? "asc" : "desc"}});
    }
    o["columns"] = cols;
    o["primaryKey"] = i.primaryKey();
    o["unique"] = i.unique();
    o["ignoreNulls"] = i.ignoreNulls();
    o["required"] = i.required();
    o["foreignKey"] = i.foreignKey();
    // Side 0 marks an index outside any relationship and adds no key. Side 1 is reported as the
    // referenced table, other values as the referencing one.
    if (i.relationshipSide != 0) {
        std::string related;
        for (const auto& e : db.catalog()) {
            // The related table is known by its definition page, which is compared with the
            // catalog id. The kind is tested as well, so another sort of object with the same id
            // does not match. Without a match the name stays empty.
            if (e.id == static_cast<int32_t>(i.relatedTablePage) &&
                (e.kind == jet::ObjectKind::Table || e.kind == jet::ObjectKind::SystemTable)) {
                related = e.name;
            }
        }
        // The two cascade fields are read bit by bit: a cascadeDelete of 1 sets "cascadeDelete", 2
        // sets "cascadeNull", and 3 sets both.
        o["relationship"] = {{"side", i.relationshipSide == 1 ? "referenced" : "referencing"},
                             {"relatedTable", related},
                             {"relatedIndex", i.relatedIndex},
                             {"cascadeUpdate", (i.cascadeUpdate & 1) != 0},
                             {"cascadeDelete", (i.cascadeDelete & 1) != 0},
                             {"cascadeNull", (i.cascadeDelete & 2) != 0}};
    }
    return o;
}

}  // namespace

Command registerSchemaCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("schema",
                               "Describe an Access file as JSON: format, tables, columns, indexes, "
                               "relationships");
    auto file = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access .mdb or .accdb file")->required();
    auto access = std::make_shared<AccessPasswordOption>();
    access->addTo(*c.sub);
    c.run = [file, access] {
        jet::Database db = openAccessFile(*file, *access);
        const jet::Header& h = db.header();
        ordered_json out;
        out["format"] = {{"version", db.format().id},
                         {"name", db.formatName()},
                         {"pageSize", db.format().pageSize},
                         {"pages", db.file().pageCount()},
                         {"codePage", h.codePage},
                         {"sortOrder", h.sortOrder},
                         {"product", db.format().productName}};
        // A creation date is given just for formats whose header has a place for it. The "format"
        // object must be assigned before this, since that assignment would replace the added key.
        if (db.format().header.creationDateAt != 0) {
            out["format"]["created"] = formatDateTime(h.creationDate);
        }
        ordered_json tables = ordered_json::array();
        for (const auto& e : db.catalog()) {
            // Linked and system tables are skipped here, and their definitions are not read; a
            // second walk below lists them by name.
            if (e.kind != jet::ObjectKind::Table) {
                continue;
            }
            jet::TableDef t = db.tableDef(e);
            ordered_json tj;
            tj["name"] = t.name;
            tj["definitionPage"] = t.tdefPage;
            tj["rowCount"] = t.rowCount;
            ordered_json cols = ordered_json::array();
            for (const auto& col : t.columns) {
                cols.push_back(columnJson(col, db.format()));
            }
            tj["columns"] = cols;
            ordered_json idx = ordered_json::array();
            for (const auto& i : t.indexes) {
                idx.push_back(indexJson(i, db));
            }
            tj["indexes"] = idx;
            tj["properties"] = propertiesJson(t.properties);
            tables.push_back(tj);
        }
        out["tables"] = tables;
        // These come from the file's relationship records, apart from the "relationship" entries
        // that indexJson() takes from the indexes. "flags" keeps the raw number beside the
        // booleans.
        ordered_json relationships = ordered_json::array();
        for (const auto& r : jet::readRelationships(db)) {
            ordered_json rj;
            rj["name"] = r.name;
            rj["table"] = r.table;
            rj["columns"] = r.columns;
            rj["referencedTable"] = r.referencedTable;
            rj["referencedColumns"] = r.referencedColumns;
            rj["enforced"] = r.enforced();
            rj["oneToOne"] = r.oneToOne();
            rj["cascadeUpdates"] = r.cascadeUpdates();
            rj["cascadeDeletes"] = r.cascadeDeletes();
            rj["cascadeNull"] = r.cascadeNull();
            rj["flags"] = r.flags;
            relationships.push_back(rj);
        }
        out["relationships"] = relationships;
        ordered_json queries = ordered_json::array();
        for (const auto& q : db.queryNames()) {
            queries.push_back(q);
        }
        out["queries"] = queries;
        ordered_json linked = ordered_json::array();
        ordered_json system = ordered_json::array();
        // Both arrays are filled in one walk in catalog order, and they appear in the output as []
        // when the file has no such tables.
        for (const auto& e : db.catalog()) {
            if (e.kind == jet::ObjectKind::LinkedTable) {
                linked.push_back(e.name);
            } else if (e.kind == jet::ObjectKind::SystemTable) {
                system.push_back(e.name);
            }
        }
        out["linkedTables"] = linked;
        out["systemTables"] = system;
        // dump(2) indents by two spaces. It throws on text that is not valid UTF-8, which happens
        // before anything is printed.
        fmt::print("{}\n", out.dump(2));
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
