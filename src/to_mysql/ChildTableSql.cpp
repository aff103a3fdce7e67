// The tables of attachment, multi-value and version-history columns (adox/ChildTables.h): a
// CREATE TABLE after their owner's, and their rows after every table's own.

#include <algorithm>
#include <cctype>
#include <optional>

#include "adox/AdoError.h"
#include "adox/Connection.h"
#include "adox/JetSchema.h"
#include "adox/JetSession.h"
#include "common/AsciiCase.h"
#include "jet/api/Errors.h"
#include "mysql/Quote.h"
#include "to_mysql/ColumnStorage.h"
#include "to_mysql/InvisibleKey.h"
#include "to_mysql/ToMySqlExport.h"
#include "to_mysql/ValueLiteral.h"

namespace velunder {

namespace {

// Lists the first count columns of def. Callers pass the size of the child's key, which works
// because the key columns stand first in a child table; count must not exceed the number of
// columns.
std::string columnList(const jet::TableDef& def, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += (i ? ", " : "") + mysql::quoteIdentifier(def.columns[i].name);
    }
    return out;
}

// What the child table holds, for the script's comment and the user.
std::string describe(const adox::ChildTable& child, const jet::TableDef& owner) {
    const std::string column = mysql::quoteIdentifier(owner.columns[child.column].name);
    const std::string table = mysql::quoteIdentifier(owner.name);
    std::string what;
    switch (child.kind) {
        case jet::ComplexKind::Attachment:
            what = "the attachments of column " + column + " of table " + table +
                   ", one row per file (its name, type and bytes)";
            break;
        case jet::ComplexKind::MultiValue:
            what = "the values of multi-value column " + column + " of table " + table +
                   ", one row per value";
            break;
        case jet::ComplexKind::VersionHistory:
            what = "the version history of column " + column + " of table " + table +
                   ", one row per version";
            break;
    }
    const std::string key = columnList(child.def, child.key.size());
    std::string row = adox::keepsComplexIds(owner)
                          ? " with the id of its row's values in " + key + ", which table " +
                                table + " keeps in that column as it has no primary key"
                          : " with its row's primary key " + key;
    return "Table " + mysql::quoteIdentifier(child.def.name) + " holds " + what + row +
           ": MySQL has no column type for them";
}

// An SQL comment of this form ends with its line. A line break inside a quoted table or column
// name would turn the rest of the text into a statement, so breaks become spaces.
std::string commentLine(const std::string& text) {
    std::string line = "-- ";
    for (char c : text) {
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line + "\r\n";
}

}  // namespace

// The names of the file's relationships are loaded on first use. Each name handed out is added to
// the same list, so later calls see it as taken.
std::string ToMySqlExport::constraintName(const std::string& childTable) {
    // The server names a foreign key after its table with a suffix, which a long table name
    // cannot take; the child table's own name is free among the constraints unless a
    // relationship of the file has it.
    if (constraintNames_.empty()) {
        for (const jet::Relationship& r : ADOConnection1->session().relationships()) {
            constraintNames_.push_back(r.name);
        }
    }
    adox::ChildTableNames names(constraintNames_);
    std::string name = names.claim(childTable);
    constraintNames_.push_back(name);
    return name;
}

// Counts one table per complex column, matching the one CREATE TABLE that appendChildTableSql
// writes for each.
int ToMySqlExport::countChildTables(const std::vector<std::string>& tables) const {
    int n = 0;
    for (const std::string& name : tables) {
        const jet::TableDef def = ADOConnection1->session().tableDef(name);
        n += static_cast<int>(std::count_if(def.columns.begin(), def.columns.end(),
                                            [](const jet::ColumnDef& c) { return c.isComplex(); }));
    }
    return n;
}

// Builds the statements for all complex columns of one table in local variables and publishes them
// only when every one has succeeded. A failure is shown to the user and returns false, with
// SqlScript and children_ unchanged. A table without complex columns adds nothing and returns
// true.
bool ToMySqlExport::appendChildTableSql(const std::string& tableName,
                                        const std::string& tableType) {
    const bool ignoresForeignKeys = sameIgnoringAsciiCase(tableType, "MyISAM");
    std::string script;
    std::vector<std::string> notes;
    std::vector<adox::ChildTable> made;
    try {
        const adox::JetSession& session = ADOConnection1->session();
        const jet::Database& db = session.database();
        const jet::TableDef owner = session.tableDef(tableName);
        for (std::size_t c = 0; c < owner.columns.size(); ++c) {
            if (!owner.columns[c].isComplex()) {
                continue;
            }
            const jet::ComplexValues values = jet::readComplexValues(db, owner, owner.columns[c]);
            adox::ChildTable child = adox::planChildTable(
                owner, c, values, childNames_->claim(owner.name, owner.columns[c].name));
            const adox::TablePtr table = adox::tableFromDef(child.def, session.format(), nullptr);
            const adox::Columns& columns = table->GetColumns();
            std::string s = "CREATE TABLE " + mysql::quoteIdentifier(child.def.name) + "(\r\n";
            // A child table has no primary key of its own; one is added when asked for.
            std::optional<InvisibleKey> added;
            if (AddPrimaryKey) {
                added = invisibleKeyFor(*table);
                s += "  " + added->definition + ",\r\n";
            }
            for (int i = 0; i < columns.Count(); ++i) {
                const adox::Column& column = *columns.Item(i);
                const bool isKey = static_cast<std::size_t>(i) < child.key.size();
                s += "  " + mysql::quoteIdentifier(column.Name()) + " ";
                // Attachments are files of any size: longblob holds up to 4 GB.
                const bool fileData =
                    !isKey && child.kind == jet::ComplexKind::Attachment &&
                    values.names[static_cast<std::size_t>(
                        child.values[static_cast<std::size_t>(i) - child.key.size()])] ==
                        "FileData";
                s += fileData ? "longblob " : columnTypeText(column);
                // A key column keeps the character set its owner's column was given, so the
                // two compare, and the foreign key joins them.
                if (auto narrowed = fit_->charsets.find(column.Name());
                    isKey && narrowed != fit_->charsets.end()) {
                    s += narrowed->second == TextCharset::Latin1
                             ? "CHARACTER SET latin1 COLLATE latin1_general_ci "
                             : "CHARACTER SET utf8mb3 ";
                }
                if (isKey) {
                    s += " not NULL ";
                }
                // The comma can follow every column because the KEY clause always comes after the
                // last one. Later clauses bring their own leading comma.
                s += ",\r\n";
            }
            const std::string key = columnList(child.def, child.key.size());
            // A plain index, not a unique one, since one owner row can have several attachments,
            // values or versions. It also serves the foreign key, which needs an index beginning
            // with its columns.
            s += "KEY (" + key + ")";
            if (added) {
                s += ",\r\n" + added->key;
            }
            // An owner that keeps complex ids has no primary key to refer to, so its child table
            // gets no foreign key. Otherwise the same column list serves both sides, as the key
            // columns have the same names in both tables.
            if (!adox::keepsComplexIds(owner)) {
                // The values go with their row, as in Access.
                const std::string fk =
                    "CONSTRAINT " + mysql::quoteIdentifier(constraintName(child.def.name)) +
                    " FOREIGN KEY (" + key + ") REFERENCES " + mysql::quoteIdentifier(owner.name) +
                    " (" + key + ") ON DELETE CASCADE ON UPDATE CASCADE";
                if (ignoresForeignKeys) {
                    // No comma goes before the comment: the server ignores the comment, and the
                    // comma would be left hanging before the closing parenthesis.
                    s += "\r\n" + commentLine(fk + " (MyISAM tables ignore foreign keys)");
                } else {
                    s += ",\r\n" + fk + "\r\n";
                }
            } else {
                s += "\r\n";
            }
            s += ") ENGINE=" + tableType + " DEFAULT CHARSET=utf8mb4;";
            const std::string note = describe(child, owner);
            script += commentLine(note) + s + "\r\n\r\n";
            notes.push_back(note);
            made.push_back(std::move(child));
        }
    } catch (const std::exception& e) {
        ShowError(e, " while creating fields for " + tableName);
        return false;
    }
    // Nothing below belongs to the guarded part: the script, the list that copyChildRows works
    // through and the notices are updated together, after the last column has succeeded.
    SqlScript += script;
    for (adox::ChildTable& c : made) {
        children_.push_back(std::move(c));
    }
    for (const std::string& note : notes) {
        if (OnNotice) {
            OnNotice(note);
        }
    }
    return true;
}

// Copies the rows of each table in children_, in the order their statements were written. Every
// child is read twice, first to count its rows for the start event and then to build INSERT
// statements up to the size limit. The caller's number continues across the child tables. stage_
// tells what was under way if an exception leaves the method: 0 while opening and counting, 1
// while building rows, 2 while sending.
void ToMySqlExport::copyChildRows(int& number) {
    const adox::JetSession& session = ADOConnection1->session();
    const bool noBackslashEscapes = TheSqlConnection.noBackslashEscapes();
    for (const adox::ChildTable& child : children_) {
        ++number;
        stage_ = 0;
        progress_ = {progress_.tables, number - 1, child.def.name, -1, 0};
        QryTable.close();
        QryTable.setTable(child.def.name);
        QryTable.open();

        const jet::Database& db = session.database();
        const jet::TableDef owner = db.tableDef(child.owner);
        jet::ComplexValues values;
        try {
            values = jet::readComplexValues(db, owner, owner.columns[child.column]);
        } catch (const jet::JetError& e) {
            // Rethrown as the error type that this method also uses for a missing column.
            throw adox::AdoError(e.message());
        }
        std::int64_t count = 0;
        // A pass that only counts, because the start event reports the total before any row is
        // sent.
        adox::forEachChildRow(db, child, values, [&](const std::vector<jet::Value>&) { ++count; });
        progress_.rows = count;
        Fire(events_.OnTableBegin, events_.sender, child.def.name, count, number);
        // An empty table has still been announced by the event above, so listeners see each child
        // table.
        if (count == 0) {
            continue;
        }

        // The child table's column of each MySQL column, by name, so the copy follows the
        // table as the script made it, reviewed or not.
        stage_ = 1;
        // source[i] is the position in a child row of the value for MySQL field i, and where[i] is
        // the matching place for error texts. Both are worked out once per table, not once per
        // row.
        std::vector<std::size_t> source;
        std::vector<std::string> where;
        for (std::size_t i = 0; i < QryTable.fieldCount(); ++i) {
            const std::string& name = QryTable.fieldName(i);
            auto at = std::find_if(
                child.def.columns.begin(), child.def.columns.end(),
                [&](const jet::ColumnDef& c) { return sameIgnoringAsciiCase(c.name, name); });
            if (at == child.def.columns.end()) {
                throw adox::AdoError(
                    "Item cannot be found in the collection corresponding to the requested name "
                    "or ordinal: field \"" +
                    name + "\" of table \"" + child.def.name + "\"");
            }
            source.push_back(static_cast<std::size_t>(at - child.def.columns.begin()));
            where.push_back("table " + mysql::quoteIdentifier(child.def.name) + ", column " +
                            mysql::quoteIdentifier(name));
        }

        std::int64_t reported = 0;
        auto reportStored = [&] {
            // Fires one event per stored row, not per statement. reported lives outside the
            // lambda, so if 40 rows were reported and 100 are now stored, the events carry 41 to
            // 100.
            while (reported < static_cast<std::int64_t>(QryTable.storedRows())) {
                Fire(events_.OnRowCopied, events_.sender, ++reported);
            }
            progress_.stored = reported;
        };
        std::string sql = QryTable.head();
        // Offsets in sql at which each row's opening parenthesis stands. An empty list means that
        // the statement has no rows yet.
        std::vector<std::size_t> starts;
        auto send = [&] {
            stage_ = 2;
            QryTable.sendStatement(sql, starts);
            reportStored();
        };
        adox::forEachChildRow(db, child, values, [&](const std::vector<jet::Value>& row) {
            stage_ = 1;
            // The length before the comma and the row, so cutting back to mark removes both and
            // leaves a complete statement.
            const std::size_t mark = sql.size();
            const bool hasRows = !starts.empty();
            if (hasRows) {
                sql += ',';
            }
            starts.push_back(sql.size());
            sql += '(';
            try {
                for (std::size_t i = 0; i < source.size(); ++i) {
                    if (i) {
                        sql += ',';
                    }
                    try {
                        appendValueLiteral(sql, row[source[i]], noBackslashEscapes);
                    } catch (const EUnfitValue& e) {
                        // The inner error knows only the value; the table and column are added
                        // here, where the index is known.
                        throw EUnfitValue(where[i] + ": " + e.message());
                    }
                }
            } catch (...) {
                // The rows before this one still go in, then the failure ends the table.
                sql.resize(mark);
                // The failed row's offset has to go along with its text, or the statement would be
                // sent with an offset past its end.
                starts.pop_back();
                if (!starts.empty()) {
                    send();
                }
                // send has set the stage to 2, but the failure being passed on came from building
                // the row.
                stage_ = 1;
                throw;
            }
            sql += ')';
            // Applies only when earlier rows exist. A first row that is too long cannot be moved
            // anywhere and is sent alone by the test below.
            if (hasRows && sql.size() >= QryTable.statementLimit()) {
                // The row does not fit: it begins the next statement.
                std::string next = QryTable.head() + sql.substr(mark + 1);
                sql.resize(mark);
                starts.pop_back();
                send();
                sql = std::move(next);
                // The moved row is the only one in the new statement and starts right after the
                // head.
                starts.assign(1, QryTable.head().size());
            }
            // Also catches a row just moved to a new statement that reaches the limit by itself.
            if (sql.size() >= QryTable.statementLimit()) {
                send();
            }
        });
        // Sends the last, partly filled statement. When the final row has already triggered a
        // send, starts is empty and nothing is left to do.
        if (!starts.empty()) {
            send();
        }
        stage_ = 2;
    }
}

}  // namespace velunder
