// The open Access file into a new MySQL database: the script, its review and run, then the rows.

#include <exception>

#include "mysql/Quote.h"
#include "to_mysql/StatementProducer.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

bool ToMySqlExport::ExportAccessToServer(const std::string& newDatabaseName,
                                         const std::string& tableType, bool structureOnly) {
    const std::string database = TheSqlConnection.database();
    try {
        return exportAccess(newDatabaseName, tableType, structureOnly);
    } catch (...) {
        // An error let through ends the export here and goes on to the caller. The copy's query
        // is closed, and a connection lost on its way to the new database is set back to the
        // database it had, so the next conversion starts from where this one did.
        QryTable.close();
        if (!TheSqlConnection.connected()) {
            TheSqlConnection.setDatabase(database);
        }
        throw;
    }
}

bool ToMySqlExport::exportAccess(const std::string& newDatabaseName, const std::string& tableType,
                                 bool structureOnly) {
    bool result = true;
    bool proceed = true;
    stage_ = 0;
    refused_ = false;
    const std::string db = mysql::quoteIdentifier(newDatabaseName);
    // utf8mb4, so Access text in any script arrives whatever the server's default set is.
    SqlScript = "CREATE DATABASE IF NOT EXISTS " + db + " DEFAULT CHARACTER SET utf8mb4;\r\n";
    SqlScript += "USE " + db + ";\r\n";

    // Saved queries are not tables: they get no statement and no copy. Those that can become
    // views come last in the script; the rest are named at the end.
    std::vector<std::string> tables = ADOConnection1->GetTableNames();
    std::vector<std::string> queries = ADOConnection1->GetViewNames();
    if (!serverAccepts(tables, tableType)) {
        ADOConnection1->Close();
        return false;
    }

    // Attachment, multi-value and version-history columns become tables of their own, named
    // apart from every table and view of the export.
    children_.clear();
    constraintNames_.clear();
    std::vector<std::string> taken = tables;
    taken.insert(taken.end(), queries.begin(), queries.end());
    childNames_.emplace(taken);

    progress_ = {};
    progress_.tables = static_cast<int>(tables.size()) + countChildTables(tables);
    Fire(events_.OnConvertBegin, events_.sender, newDatabaseName, progress_.tables);
    for (const std::string& name : tables) {
        if (!BuildCreateTableSql(name, tableType) || !appendChildTableSql(name, tableType)) {
            result = false;
            break;
        }
    }
    // Statements that need every table (foreign keys) belong here, before the views, which
    // must come last: a view can only be created once all it reads exists.
    std::vector<std::string> leftOut = queries;
    if (refused_) {
        // A table the server cannot hold with every value: nothing runs, not even the tables
        // before it, and there is nothing to review.
        proceed = false;
    } else {
        if (result && CopyRelationships) {
            appendForeignKeySql(tables, tableType);
        }
        if (ExportViews && result && !queries.empty()) {
            leftOut = appendViewSql(tables);
        }
        Fire(events_.OnEditSql, events_.sender, proceed);
    }
    if (proceed) {
        TheSqlConnection.connect();
        setSessionMode();
        ExecuteScript(SqlScript);
    } else {
        result = false;
    }

    bool copyFailed = false;
    if (!structureOnly && result) {
        result = false;
        TheSqlConnection.disconnect();
        TheSqlConnection.setDatabase(newDatabaseName);
        TheSqlConnection.connect();
        try {
            copyRows(tables);
            result = true;
        } catch (const std::exception& e) {
            ShowError(e, std::to_string(stage_) + " while exporting contents.");
            copyFailed = true;
        }
        if (result) {
            TheSqlConnection.execute("SET SESSION foreign_key_checks = 1");
            checkForeignKeys(newDatabaseName);
        } else {
            // The copy's error is reported; a connection it lost cannot be set back, and the
            // next export starts a session of its own anyway.
            try {
                TheSqlConnection.execute("SET SESSION foreign_key_checks = 1");
            } catch (const std::exception&) {
            }
        }
    }

    ADOConnection1->Close();
    QryTable.close();
    Fire(events_.OnConvertEnd, events_.sender);
    // After the end, so that the time used does not count how long the remark stays open.
    if (!leftOut.empty()) {
        std::string names;
        for (const std::string& q : leftOut) {
            names += (names.empty() ? "" : "; ") + q;
        }
        notice((ExportViews ? "Saved queries left out of the views: "
                            : "Saved queries were not exported: ") +
               names);
    }
    // The rows before the failure stay, so the last word is what the new database now holds.
    if (copyFailed) {
        Messages.show(heldText(newDatabaseName, progress_));
    }
    return result;
}

std::string ToMySqlExport::heldText(const std::string& database, const CopyProgress& progress) {
    auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "The database " + mysql::quoteIdentifier(database) + " holds " +
                       std::to_string(progress.whole) + " of " +
                       count(progress.tables, "table", "tables") + " in full; table " +
                       mysql::quoteIdentifier(progress.table);
    if (progress.rows < 0) {
        text += " stopped before its first row";
    } else {
        text += " stopped after " + std::to_string(progress.stored) + " of its " +
                count(progress.rows, "row", "rows");
    }
    const int after = progress.tables - progress.whole - 1;
    if (after == 1) {
        text += "; the table after it has no rows";
    } else if (after > 1) {
        text += "; the " + std::to_string(after) + " tables after it have no rows";
    }
    return text + ".";
}

void ToMySqlExport::copyRows(const std::vector<std::string>& tables) {
    setSessionMode();  // the reconnection began a new session
    // The foreign keys are there before the rows: with their checks on, the rows of a table
    // would have to come after those they name. They are checked when all rows are in.
    TheSqlConnection.execute("SET SESSION foreign_key_checks = 0");
    int number = 0;
    for (const std::string& name : tables) {
        ++number;
        progress_ = {progress_.tables, number - 1, name, -1, 0};
        QryTable.close();
        QryTable.setTable(name);
        QryTable.open();

        // One cursor per table: the record set opens on the first row, and the rows from
        // there on go to the producer's thread through the same cursor.
        AdoTable.Close();
        AdoTable.SetTableName(name);
        AdoTable.Open();
        std::int64_t count = AdoTable.RecordCount();
        progress_.rows = count;
        Fire(events_.OnTableBegin, events_.sender, AdoTable.TableName(), count, number);

        stage_ = 0;
        if (AdoTable.Eof()) {
            continue;
        }
        // The Access field of each MySQL column, found by name at the first row, so a table
        // without rows needs no match.
        stage_ = 1;
        std::vector<int> source;
        for (std::size_t i = 0; i < QryTable.fieldCount(); ++i) {
            adox::Field& f = AdoTable.FieldByName(QryTable.fieldName(i));
            int at = 0;
            while (&AdoTable.Fields(at) != &f) {
                ++at;
            }
            source.push_back(at);
        }
        copyTableRows(name, std::move(source));
        if (QryTable.conflictsRetried() > 0) {
            notice("Table " + mysql::quoteIdentifier(name) + ": " +
                   std::to_string(QryTable.conflictsRetried()) +
                   " batch(es) of rows sent again after a conflict with a write on another "
                   "node of the cluster");
        }
    }
    copyChildRows(number);
}

void ToMySqlExport::copyTableRows(const std::string& name, std::vector<int> source) {
    // The file is read and the rows formatted on a second thread while this one waits for the
    // server, which is the slower side; events and every server call stay on this thread.
    std::vector<std::string> where;
    for (std::size_t i = 0; i < QryTable.fieldCount(); ++i) {
        where.push_back("table `" + name + "`, column `" + QryTable.fieldName(i) + "`");
    }
    StatementProducer producer(AdoTable.TakeRows(), std::move(source), QryTable.head(),
                               QryTable.statementLimit(), TheSqlConnection.noBackslashEscapes(),
                               std::move(where), QryTable.statementRows());
    std::int64_t reported = 0;
    auto reportStored = [&] {
        while (reported < static_cast<std::int64_t>(QryTable.storedRows())) {
            Fire(events_.OnRowCopied, events_.sender, ++reported);
        }
        progress_.stored = reported;
    };
    StatementProducer::Statement s;
    while (producer.next(s)) {
        // A failure's stage is that of the row that failed; the rows before it still go in,
        // and an error while sending them is the earlier fault and is the one reported.
        stage_ = s.error ? s.stage : 2;
        if (!s.starts.empty()) {
            try {
                QryTable.sendStatement(s.sql, s.starts);
            } catch (...) {
                reportStored();  // the rows the server kept before the one it refused
                throw;
            }
        }
        reportStored();
        if (s.error) {
            std::rethrow_exception(s.error);
        }
    }
    stage_ = 2;
}

void ToMySqlExport::setSessionMode() {
    // The script and the rows run under a mode of our own, whatever the server's default is:
    // string literals take backslash escapes, as the script writes them (no
    // NO_BACKSLASH_ESCAPES); a value a column cannot hold is refused, not adjusted, in every
    // table type, where a multi-row insert into a non-transactional table would otherwise adjust
    // it after the first row (STRICT_ALL_TABLES); a counter holding 0 keeps it instead of taking
    // the next number (NO_AUTO_VALUE_ON_ZERO); a table type the server lacks is refused instead
    // of being replaced by another (NO_ENGINE_SUBSTITUTION).
    TheSqlConnection.execute(std::string("SET SESSION sql_mode = '") + kScriptSqlMode + "'");
}

void ToMySqlExport::notice(const std::string& text) {
    if (OnNotice) {
        OnNotice(text);
    } else {
        Messages.show(text);
    }
}

}  // namespace velunder
