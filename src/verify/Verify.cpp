/*
 * Compares an Access file with a MySQL database and writes one line of verdict per table.
 * verifyCopy first builds the complete list of TablePair, from the file's own tables and then from
 * the child tables of its complex columns, matching each to a server table and planning its
 * columns. Two threads then walk that list at the same time, one filling the file's digests and
 * the other the server's, each writing members the other leaves alone. Once both are done,
 * describe turns each pair into a line, and server tables that nothing claimed are added at the
 * end. The list must not grow or move while the threads run.
 */
#include "verify/Verify.h"

#include <exception>
#include <future>
#include <optional>
#include <string_view>

#include "common/AsciiCase.h"
#include "jet/api/Reading.h"
#include "verify/AccessSide.h"
#include "verify/ServerSide.h"

namespace velunder::verify {

namespace {

// Access names and MySQL column names both ignore letter case; table names on the server may
// not, so an exact match is looked for first.
template <class T, class NameOf>
std::optional<std::size_t> findByName(const std::vector<T>& items, std::vector<bool>& used,
                                      const std::string& name, NameOf nameOf) {
    // The first pass wants the exact spelling, the second ignores case. With "Orders" and "orders"
    // on the server, a file table "orders" takes the second one even though the first also matches
    // without case. A claimed item is marked in `used`, which must be as long as `items`, so no
    // item is paired twice, and whatever stays unmarked is what the file lacks.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (used[i]) {
                continue;
            }
            const std::string& other = nameOf(items[i]);
            if (pass == 0 ? other == name : asciiLowerCase(other) == asciiLowerCase(name)) {
                used[i] = true;
                return i;
            }
        }
    }
    return std::nullopt;
}

// One table of the file and its counterpart on the server, with the columns to compare.
struct TablePair {
    std::string name;
    // Points into verifyCopy's list of server tables, which must outlive the pairs unchanged; null
    // means the table has no counterpart.
    const ServerTable* server = nullptr;
    std::optional<jet::TableDef> def;
    std::optional<adox::ChildTable> child;     // a table the copy made of a complex column
    // Runs parallel to serverColumns: entry k of both, and of each side's digest columns, is the
    // same column.
    std::vector<std::size_t> fileColumns;      // positions in def->columns
    std::vector<PlannedColumn> serverColumns;  // the same columns on the server
    std::vector<std::string> notes;            // columns that could not be compared
    // Empty until the side's reader succeeds; describe dereferences both once it knows there is no
    // error.
    std::optional<SideDigest> file, database;
    // Why the table could not be compared; each side's reader writes its own.
    std::string error, fileError, serverError;
};

// Needs p.server and p.def to be set. The value class is chosen once here and handed to both
// sides, since digests made in different classes would differ even for equal data.
void planColumns(TablePair& p) {
    const std::vector<ServerColumn>& serverColumns = p.server->columns;
    std::vector<bool> used(serverColumns.size());
    for (std::size_t i = 0; i < p.def->columns.size(); ++i) {
        const jet::ColumnDef& c = p.def->columns[i];
        if (c.isComplex() && !adox::keepsComplexIds(*p.def)) {
            continue;  // its values are compared in their own table
        }
        auto at = findByName(serverColumns, used, c.name,
                             [](const ServerColumn& s) -> const std::string& { return s.name; });
        if (!at) {
            p.notes.push_back("column " + c.name + " only in the file");
            continue;
        }
        // Checked after the lookup, so the server's column is already marked as used and isn't
        // reported a second time as being only in the database.
        if (!c.knownType()) {
            p.notes.push_back("column " + c.name + " has a type that is not compared (code " +
                              std::to_string(c.typeCode) + ")");
            continue;
        }
        p.fileColumns.push_back(i);
        p.serverColumns.push_back({serverColumns[*at], pairClassOf(c.type, serverColumns[*at])});
    }
    for (std::size_t i = 0; i < serverColumns.size(); ++i) {
        if (!used[i]) {
            p.notes.push_back("column " + serverColumns[i].name + " only in the database");
        }
    }
}

// The order of the checks matters: without a server table or with an error the digests may be
// empty, so those cases return before anything is dereferenced. A full line may read "DIFF Orders:
// rows 5 in the file, 4 in the database; columns Amount, Note differ".
std::string describe(const TablePair& p) {
    if (!p.server) {
        return "DIFF " + p.name + ": only in the file";
    }
    if (!p.error.empty()) {
        return "DIFF " + p.name + ": " + p.error;
    }
    std::vector<std::string> why;
    if (p.file->rows != p.database->rows) {
        why.push_back("rows " + std::to_string(p.file->rows) + " in the file, " +
                      std::to_string(p.database->rows) + " in the database");
    }
    std::vector<std::string> differing;
    for (std::size_t k = 0; k < p.fileColumns.size(); ++k) {
        // Compares the count of values and both sums, so a NULL that became an empty text shows up
        // in the count.
        if (!(p.file->columns[k] == p.database->columns[k])) {
            differing.push_back(p.def->columns[p.fileColumns[k]].name);
        }
    }
    if (!differing.empty()) {
        std::string list;
        for (const std::string& n : differing) {
            list += (list.empty() ? "" : ", ") + n;
        }
        why.push_back((differing.size() == 1 ? "column " : "columns ") + list +
                      (differing.size() == 1 ? " differs" : " differ"));
    }
    // A note alone is enough for a DIFF, even when every compared column agrees.
    why.insert(why.end(), p.notes.begin(), p.notes.end());
    if (why.empty()) {
        // verifyCopy recognises a match by this "ok " prefix; change both together.
        return "ok " + p.name + " " + std::to_string(p.file->rows);
    }
    std::string line = "DIFF " + p.name + ": ";
    for (std::size_t i = 0; i < why.size(); ++i) {
        line += (i ? "; " : "") + why[i];
    }
    return line;
}

}  // namespace

std::string Receipt::text() const {
    std::string t;
    for (const std::string& l : lines) {
        t += l + "\n";
    }
    return t;
}

Receipt verifyCopy(const std::string& file, mysql::Connection& server, const std::string& database,
                   const VerifyOptions& options) {
    jet::OpenOptions open;
    open.password = options.accessPassword;
    const jet::Database db = jet::Database::open(file, open);
    const std::vector<ServerTable> serverTables = readServerTables(server, database);

    std::vector<bool> used(serverTables.size());
    std::vector<TablePair> pairs;
    for (const std::string& name : db.tableNames()) {
        // The reference holds only until the next emplace_back, which may move the elements, so it
        // isn't kept beyond this round.
        TablePair& p = pairs.emplace_back();
        p.name = name;
        auto at = findByName(serverTables, used, name,
                             [](const ServerTable& t) -> const std::string& { return t.name; });
        if (!at) {
            continue;
        }
        p.server = &serverTables[*at];
        // A failure here costs this one table its comparison and not the whole run.
        try {
            p.def = db.tableDef(name);
            planColumns(p);
        } catch (const std::exception& e) {
            p.error = std::string("the file's table cannot be read: ") + e.what();
        }
    }
    // The tables of complex columns, named as the copy names them.
    {
        const std::vector<std::string> tables = db.tableNames();
        // Tables and queries both go in, as a child table's name must avoid either.
        std::vector<std::string> taken = tables;
        const std::vector<std::string> views = db.queryNames();
        taken.insert(taken.end(), views.begin(), views.end());
        adox::ChildTableNames names(taken);
        // Every table's, in order, as each name depends on those named before it.
        const std::size_t owners = pairs.size();
        for (std::size_t o = 0; o < owners; ++o) {
            // Collected apart and appended once the owner has been read completely, so an
            // exception halfway leaves no partial set of children behind.
            std::vector<TablePair> children;
            try {
                // Read again and not taken from the pair, whose def is unset when the table has no
                // counterpart; its complex columns must still claim their names.
                const jet::TableDef owner = db.tableDef(pairs[o].name);
                for (std::size_t c = 0; c < owner.columns.size(); ++c) {
                    if (!owner.columns[c].isComplex()) {
                        continue;
                    }
                    const jet::ComplexValues values =
                        jet::readComplexValues(db, owner, owner.columns[c]);
                    TablePair& p = children.emplace_back();
                    p.child = adox::planChildTable(owner, c, values,
                                                   names.claim(owner.name, owner.columns[c].name));
                    p.name = p.child->def.name;
                    p.def = p.child->def;
                }
            } catch (const std::exception& e) {
                // Keeps the earlier reason if planning the table had already failed.
                if (pairs[o].error.empty()) {
                    pairs[o].error = std::string("the file's table cannot be read: ") + e.what();
                }
                continue;
            }
            for (TablePair& p : children) {
                // Children look for a partner after all ordinary tables have, so a server table
                // that matches one of those is already taken.
                auto at =
                    findByName(serverTables, used, p.name,
                               [](const ServerTable& t) -> const std::string& { return t.name; });
                if (at) {
                    p.server = &serverTables[*at];
                    planColumns(p);
                }
                pairs.push_back(std::move(p));
            }
        }
    }
    // Asked before the second thread starts and once for all tables; from here on the connection
    // is used by this thread alone.
    const bool inSql = options.digestInSql && serverHasCrc32c(server);

    // The file's side on a thread of its own while the server computes its side.
    auto fileSide = std::async(std::launch::async, [&] {
        // This thread writes only `file` and `fileError`, the loop below only `database` and
        // `serverError`. `error` is read by both and written by neither, so no lock is needed.
        for (TablePair& p : pairs) {
            if (!p.server || !p.error.empty()) {
                continue;
            }
            std::vector<ValueClass> classes;
            for (const PlannedColumn& c : p.serverColumns) {
                classes.push_back(c.valueClass);
            }
            try {
                p.file = p.child ? digestChildTable(db, *p.child, p.fileColumns, classes)
                                 : digestAccessTable(db, *p.def, p.fileColumns, classes);
            } catch (const std::exception& e) {
                p.fileError = std::string("the file's table cannot be read: ") + e.what();
            }
        }
    });
    for (TablePair& p : pairs) {
        if (!p.server || !p.error.empty()) {
            continue;
        }
        try {
            p.database =
                digestServerTable(server, database, p.server->name, p.serverColumns, inSql);
        } catch (const std::exception& e) {
            p.serverError = std::string("the database's table cannot be read: ") + e.what();
        }
    }
    // Waits for the file's side; the results must not be read before this.
    fileSide.get();

    Receipt r;
    for (TablePair& p : pairs) {
        // When both sides failed, the file's reason is the one shown.
        if (p.error.empty()) {
            p.error = !p.fileError.empty() ? p.fileError : p.serverError;
        }
        r.lines.push_back(describe(p));
        // rfind with position 0 tests the start of the line only. Once false, `clean` stays false.
        r.clean = r.clean && r.lines.back().rfind("ok ", 0) == 0;
    }
    for (std::size_t i = 0; i < serverTables.size(); ++i) {
        if (!used[i]) {
            r.lines.push_back("DIFF " + serverTables[i].name + ": only in the database");
            r.clean = false;
        }
    }
    return r;
}

}  // namespace velunder::verify
