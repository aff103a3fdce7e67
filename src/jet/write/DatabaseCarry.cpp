#include "jet/write/DatabaseCarry.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "jet/database/ComplexColumns.h"
#include "jet/database/Relationships.h"
#include "jet/format/JetError.h"
#include "jet/write/DatabaseCopy.h"

namespace velunder::jet {

namespace {

// The names a saved query's rows spell out: bracketed names whole, other words as runs of
// letters, digits and underscores. A query mentions a column only through one of these.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    auto end = [&] {
        if (!word.empty()) {
            words.push_back(asciiLowerCase(word));
            word.clear();
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '[') {
            end();
            const size_t close = text.find(']', i + 1);
            word =
                text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            end();
            i = close == std::string::npos ? text.size() : close;
        } else if (std::isalnum(c) || c == '_' || c >= 0x80) {
            word += char(c);
        } else {
            end();
        }
    }
    end();
    return words;
}

}  // namespace

DatabaseCarry::DatabaseCarry(const Database& source, DatabaseWriter& writer, CarryPlan plan)
    : source_(source),
      writer_(writer),
      plan_(std::move(plan)),
      target_(Format::of(writer.version())),
      carrier_(source, target_) {}

TableCarry DatabaseCarry::planFor(const std::string& name) const {
    auto it = plan_.tables.find(asciiLowerCase(name));
    return it == plan_.tables.end() ? TableCarry::Keep : it->second;
}

// Makes the hidden tables of the complex columns of `table`: each column's table of values, as
// the source has it, and the template of its kind where the new file does not have that already
// (a version history's). Their rows are carried with the user tables'.
void DatabaseCarry::carryComplexColumns(const Carried& table) {
    for (const ColumnDef& c : table.def.columns) {
        if (c.type != ColumnType::Complex) {
            continue;
        }
        try {
            const ComplexColumnTables where = findComplexColumnTables(source_, table.def, c);
            if (where.kindTable.empty()) {
                throw JetError("MSysComplexColumns names no template for its kind of values");
            }
            auto hidden = [&](const CatalogEntry& entry) {
                TableDef def = source_.tableDef(entry);
                TableDesign design = tableDesignOf(def, source_.header().format(), target_);
                design.objectFlags = int32_t(entry.flags);
                return std::pair{std::move(def), writer_.createTable(design)};
            };
            if (!writer_.hasTable(where.kindTable)) {
                const CatalogEntry* kind = source_.findTable(where.kindTable);
                if (!kind) {
                    throw JetError("its template '" + where.kindTable + "' is not in the file");
                }
                hidden(*kind);  // a template holds no rows
            }
            auto [flat, handle] = hidden(where.flat);
            writer_.addComplexColumn(table.handle, c.name, handle, where.kindTable);
            tables_.push_back({std::move(flat), handle, false});
        } catch (const JetError& e) {
            throw JetError(e, "table '" + table.def.name + "', column '" + c.name +
                                  "': " + e.what() + "; the file is not copied");
        }
    }
}

void DatabaseCarry::carryObjects() {
    for (const std::string& name : source_.tableNames()) {
        const TableCarry what = planFor(name);
        if (what == TableCarry::LeaveOut) {
            continue;
        }
        TableDef def = source_.tableDef(name);
        TableDesign design = tableDesignOf(def, source_.header().format(), target_);
        const size_t handle = writer_.createTable(design);
        if (what == TableCarry::Append) {
            appended_.push_back({def.name, handle, std::move(design)});
        }
        tables_.push_back({std::move(def), handle, true});
        if (target_.has.complexColumns) {
            const Carried table = tables_.back();
            carryComplexColumns(table);
        }
    }
    // Access's hidden tables, where its objects go along; and then everything else the file holds
    // besides tables, relationships and queries.
    stay_ = whyAccessObjectsStay(source_, target_);
    if (stay_ && plan_.keepAccessObjects) {
        for (const CatalogEntry& e : source_.catalog()) {
            if ((static_cast<uint16_t>(e.type) & 0x8000) != 0 || isAccessTable(e)) {
                throw JetError("Access's own objects of the file ('" + e.name +
                               "' among them) cannot be written again, " + *stay_ +
                               "; the file is left as it was");
            }
        }
    }
    if (!stay_) {
        for (const CatalogEntry& e : source_.catalog()) {
            if (!isAccessTable(e) || writer_.hasTable(e.name)) {
                continue;
            }
            tables_.push_back({source_.tableDef(e), carrier_.carryTable(e, writer_), false});
            if (target_.has.complexColumns) {
                const Carried table = tables_.back();
                carryComplexColumns(table);
            }
        }
    }
    carryAccessObjects(source_, carrier_, writer_, stay_, plan_.notice);
}

std::optional<std::string> DatabaseCarry::changedColumns(
    const std::string& table, const std::vector<std::string>& columns) const {
    const TableDesign* now = plan_.replacement ? plan_.replacement(table) : nullptr;
    if (!now) {
        return "table '" + table + "' is gone";
    }
    const TableDef before = source_.tableDef(table);
    for (const std::string& name : columns) {
        const std::string lower = asciiLowerCase(name);
        auto old =
            std::find_if(before.columns.begin(), before.columns.end(),
                         [&](const ColumnDef& c) { return asciiLowerCase(c.name) == lower; });
        if (old == before.columns.end()) {
            continue;  // not a column of the table: a word of the query that names something else
        }
        auto made =
            std::find_if(now->columns.begin(), now->columns.end(),
                         [&](const ColumnDesign& c) { return asciiLowerCase(c.name) == lower; });
        if (made == now->columns.end()) {
            return "the new '" + table + "' has no column '" + old->name + "'";
        }
        if (made->type != old->type) {
            return "column '" + old->name + "' of the new '" + table + "' has another type";
        }
    }
    return std::nullopt;
}

std::optional<std::string> DatabaseCarry::queryRefusal(const SavedQuery& q) const {
    if (plan_.queriesLeftOut.count(asciiLowerCase(q.name)) != 0) {
        return "replaced";
    }
    std::vector<std::string> words;
    for (const QueryRow& r : q.rows) {
        for (const auto* text : {&r.expression, &r.name1, &r.name2}) {
            if (*text) {
                auto w = wordsOf(**text);
                words.insert(words.end(), w.begin(), w.end());
            }
        }
    }
    for (const QueryRow& r : q.rows) {
        if (r.attribute != query_row::kTable || !r.name1 ||
            planFor(*r.name1) != TableCarry::LeaveOut) {
            continue;
        }
        // Any word that names a column of the old table must name the same in the new one: a
        // word that only looks like one makes the query go too, which is the safe side.
        if (auto why = changedColumns(*r.name1, words)) {
            return *why;
        }
    }
    return std::nullopt;
}

void DatabaseCarry::carryRelationships(std::vector<std::string>& removed) {
    for (const Relationship& r : readRelationships(source_)) {
        const CatalogEntry* a = source_.findTable(r.table);
        const CatalogEntry* b = source_.findTable(r.referencedTable);
        auto system = [](const CatalogEntry* e) { return e && e->kind == ObjectKind::SystemTable; };
        // Access's own hidden tables that went along keep the relationship between them (the
        // storage's parent link); those of the engine's catalogue belong to the new file.
        auto carried = [&](const CatalogEntry* e) {
            return e && isAccessTable(*e) && writer_.hasTable(e->name);
        };
        if (system(a) && system(b) && !(carried(a) && carried(b))) {
            continue;
        }
        if (!a || !b || (a->kind != ObjectKind::Table && !carried(a)) ||
            (b->kind != ObjectKind::Table && !carried(b))) {
            plan_.notice("relationship '" + r.name + "' between '" + r.table + "' and '" +
                         r.referencedTable + "' was left out: " +
                         (!a || a->kind != ObjectKind::Table ? r.table : r.referencedTable) +
                         " is not a table of the file");
            continue;
        }
        RelationshipDesign design = relationshipDesignOf(r);
        // A side whose table was replaced names the new table's columns, as it spells them.
        auto side = [&](std::string& table, std::vector<std::string>& columns) {
            if (planFor(table) != TableCarry::LeaveOut) {
                return std::optional<std::string>();
            }
            if (auto why = changedColumns(table, columns)) {
                return why;
            }
            const TableDesign* now = plan_.replacement(table);
            table = now->name;
            for (std::string& c : columns) {
                for (const ColumnDesign& m : now->columns) {
                    if (asciiLowerCase(m.name) == asciiLowerCase(c)) {
                        c = m.name;
                    }
                }
            }
            return std::optional<std::string>();
        };
        std::optional<std::string> why = side(design.table, design.columns);
        if (!why) {
            why = side(design.referencedTable, design.referencedColumns);
        }
        if (why) {
            removed.push_back("relationship '" + r.name + "' (" + *why + ")");
            continue;
        }
        try {
            writer_.addRelationship(design);
        } catch (const JetError& e) {
            plan_.notice(std::string(e.what()) + "; the relationship was left out");
        }
    }
}

void DatabaseCarry::carryRows() {
    std::vector<std::string> removed;
    copySavedQueries(
        source_, carrier_, !stay_, writer_, plan_.notice,
        [this](const SavedQuery& q) { return queryRefusal(q); }, &removed);
    // Relationships before the rows: the index of an enforced one collects their keys.
    if (plan_.relationships) {
        carryRelationships(removed);
    }
    std::vector<Value> row;
    for (const Carried& t : tables_) {
        if (plan_.progress && t.user) {
            plan_.progress(t.def.name);
        }
        // Complex values as stored: attachments keep Access's own compression.
        RowCursor rows = source_.rows(t.def);
        while (rows.next(row)) {
            writer_.appendRow(t.handle, row);
        }
    }
    if (!removed.empty()) {
        std::string text = "removed from the file, as the tables they use were replaced: ";
        for (size_t i = 0; i < removed.size(); ++i) {
            text += (i ? ", " : "") + removed[i];
        }
        plan_.notice(text);
    }
}

}  // namespace velunder::jet
