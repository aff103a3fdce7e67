/*
 * Plans and fills the extra tables that hold the values of complex columns. planChildTables walks
 * the tables in order, reads each complex column's values and has planChildTable settle the name,
 * key and columns; forEachChildRow later joins the owner's rows to those values by the id stored
 * in the complex column. The order fixed in the plan, key columns first and then value columns, is
 * the order in which the rows are delivered. Both sides must therefore change together.
 */
#include "adox/ChildTables.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Utf8.h"
#include "jet/api/Errors.h"
#include "jet/api/Values.h"

namespace velunder::adox {

namespace {

// The most characters a table or column name holds on the server.
constexpr std::size_t kNameChars = 64;

// `s` cut to at most `chars` characters (whole UTF-8 sequences), without trailing blanks.
std::string cut(const std::string& s, std::size_t chars) {
    // i counts bytes and n counts characters, so the cut falls between sequences and not inside
    // one.
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size() && n < chars; ++n) {
        char32_t cp = 0;
        if (decodeUtf8(s, i, cp) != Utf8Fault::None) {
            ++i;  // not UTF-8: counted a byte at a time
        }
    }
    std::string out = s.substr(0, i);
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// `base`, or the first of `base_2`, `base_3`, ... that `taken` lacks (letter case aside); the
// name found is added to `taken`.
std::string unique(const std::string& base, std::vector<std::string>& taken) {
    // The taken list must hold lower-case names, since only the candidate is folded before
    // comparing.
    auto free = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), asciiLowerCase(name)) == taken.end();
    };
    std::string name = cut(base, kNameChars);
    for (int n = 2; !free(name); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        // Cuts the base again and not the previous try, so suffixes do not pile up. For a
        // 64-character base the suffix "_2" leaves room for 62 characters, and "_10" for 61.
        name = cut(base, kNameChars - suffix.size()) + suffix;
    }
    taken.push_back(asciiLowerCase(name));
    return name;
}

// Tells whether value column `at` holds something other than Null in at least one value of any
// row; with no values at all the answer is false.
bool anyValueIn(const jet::ComplexValues& values, int at) {
    for (const auto& [id, list] : values.byId) {
        for (const auto& v : list) {
            if (!std::holds_alternative<jet::Null>(v[static_cast<std::size_t>(at)])) {
                return true;
            }
        }
    }
    return false;
}

// A column of the child table: the source's type and size, none of its defaults, counters or
// other properties, under its name in the child table.
jet::ColumnDef childColumn(const jet::ColumnDef& source, std::string name) {
    jet::ColumnDef c;
    c.name = std::move(name);
    c.typeCode = source.typeCode;
    c.type = source.type;
    c.length = source.length;
    c.precision = source.precision;
    c.scale = source.scale;
    // One owner row can give several child rows with the same key value, so a copied key column
    // must not count up or make GUIDs by itself. The other flags are kept.
    c.flags = static_cast<uint8_t>(source.flags & ~(jet::kColumnAutoLong | jet::kColumnAutoGuid));
    c.textOrder = source.textOrder;
    c.sortOrder = source.sortOrder;
    c.sortVersion = source.sortVersion;
    return c;
}

}  // namespace

bool keepsComplexIds(const jet::TableDef& owner) {
    return std::none_of(owner.indexes.begin(), owner.indexes.end(),
                        [](const jet::IndexDef& i) { return i.primaryKey(); });
}

ChildTableNames::ChildTableNames(const std::vector<std::string>& taken) {
    for (const std::string& t : taken) {
        taken_.push_back(asciiLowerCase(t));
    }
}

std::string ChildTableNames::claim(const std::string& table, const std::string& column) {
    return claim(table + "_" + column);
}

std::string ChildTableNames::claim(const std::string& name) {
    return unique(name, taken_);
}

// Fills t.key and the leading columns of t.def in step, one entry in each per key column, then
// does the same for t.values and the columns after them. All column names go through the one
// `taken` list, so a value column named like a key column gets the suffix: with key "ID", a value
// column "id" becomes "id_2".
ChildTable planChildTable(const jet::TableDef& owner, std::size_t column,
                          const jet::ComplexValues& values, std::string name) {
    ChildTable t;
    t.owner = owner.name;
    t.column = column;
    t.kind = values.kind;
    t.def.name = std::move(name);
    std::vector<std::string> taken;  // column names of the child table
    if (keepsComplexIds(owner)) {
        // The complex column stands in for the missing primary key, and forEachChildRow recognises
        // this case by finding the column's own position in the key.
        t.key.push_back(column);
        jet::ColumnDef id;
        id.typeCode = static_cast<uint8_t>(jet::ColumnType::Long);
        id.type = jet::ColumnType::Long;
        id.length = 4;
        id.flags = jet::kColumnFixed;
        t.def.columns.push_back(childColumn(id, unique(owner.columns[column].name, taken)));
    } else {
        for (const jet::IndexDef& i : owner.indexes) {
            if (!i.primaryKey()) {
                continue;
            }
            for (const jet::IndexColumn& ic : i.columns) {
                for (std::size_t c = 0; c < owner.columns.size(); ++c) {
                    // Index columns refer to a column by its number, which is looked up here
                    // because t.key needs its position. Following the index's order keeps a key of
                    // several columns in key order.
                    if (owner.columns[c].number == ic.columnNumber) {
                        t.key.push_back(c);
                        t.def.columns.push_back(
                            childColumn(owner.columns[c], unique(owner.columns[c].name, taken)));
                    }
                }
            }
            break;
        }
    }
    if (values.kind == jet::ComplexKind::Attachment) {
        // The file's name, type and bytes; the rest only where the file holds any of it.
        for (const char* n : {"FileName", "FileType", "FileData"}) {
            // A name that is absent gives a negative position and is left out.
            if (const int at = values.column(n); at >= 0) {
                t.values.push_back(at);
            }
        }
        // Whatever else holds a value is appended after the three main columns, in stored order;
        // the find keeps those three from appearing twice.
        for (int at = 0; at < static_cast<int>(values.names.size()); ++at) {
            if (std::find(t.values.begin(), t.values.end(), at) == t.values.end() &&
                anyValueIn(values, at)) {
                t.values.push_back(at);
            }
        }
    } else {
        for (int at = 0; at < static_cast<int>(values.names.size()); ++at) {
            t.values.push_back(at);
        }
    }
    for (int at : t.values) {
        const auto i = static_cast<std::size_t>(at);
        t.def.columns.push_back(childColumn(values.columns[i], unique(values.names[i], taken)));
    }
    return t;
}

std::vector<ChildTable> planChildTables(const jet::Database& db,
                                        const std::vector<std::string>& tables,
                                        const std::vector<std::string>& views) {
    // Views are reserved along with tables, as a child table must not take the name of either.
    // With table "Orders", column "Files" and a view "orders_files", the child table is named
    // "Orders_Files_2".
    std::vector<std::string> taken = tables;
    taken.insert(taken.end(), views.begin(), views.end());
    ChildTableNames names(taken);
    std::vector<ChildTable> out;
    for (const std::string& table : tables) {
        const jet::TableDef def = db.tableDef(table);
        for (std::size_t c = 0; c < def.columns.size(); ++c) {
            if (!def.columns[c].isComplex()) {
                continue;
            }
            const jet::ComplexValues values = jet::readComplexValues(db, def, def.columns[c]);
            out.push_back(
                planChildTable(def, c, values, names.claim(def.name, def.columns[c].name)));
        }
    }
    return out;
}

// `values` must have its columns in the same positions as the values the plan was made from,
// because child.values holds positions into them. `out` is reused for each row, so `row` must copy
// what it wants to keep.
void forEachChildRow(const jet::Database& db, const ChildTable& child,
                     const jet::ComplexValues& values,
                     const std::function<void(const std::vector<jet::Value>&)>& row) {
    const jet::TableDef owner = db.tableDef(child.owner);
    jet::RowCursor cursor = db.rows(owner);
    std::vector<jet::Value> ownerRow;
    std::vector<jet::Value> out;
    while (cursor.next(ownerRow)) {
        // A row stored before the column was added holds no values for it.
        if (child.column >= ownerRow.size()) {
            continue;
        }
        // A cell that holds no complex id has no values to look up, so the owner row yields no
        // child row.
        const auto* id = std::get_if<jet::ComplexId>(&ownerRow[child.column]);
        if (!id) {
            continue;
        }
        const auto& list = values.of(id->id);
        if (list.empty()) {
            continue;
        }
        out.clear();
        for (std::size_t k : child.key) {
            if (k == child.column) {
                out.emplace_back(id->id);
            } else {
                // A row stored before a key column was added is shorter than the definition; the
                // key value it lacks is passed as Null.
                out.push_back(k < ownerRow.size() ? ownerRow[k] : jet::Value(jet::Null{}));
            }
        }
        const std::size_t keyed = out.size();
        for (const auto& value : list) {
            // Drops the previous value's cells and keeps the key, which is built once per owner
            // row. With one key column and three values, `row` is called three times with the same
            // first cell.
            out.resize(keyed);
            for (int at : child.values) {
                out.push_back(value[static_cast<std::size_t>(at)]);
            }
            row(out);
        }
    }
}

}  // namespace velunder::adox
