// The open Access file into a new MySQL database: the script, its review and run, then the rows.

#include <exception>

#include "access_to_mysql/StatementProducer.h"
#include "adox/JetSession.h"
#include "converter/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

bool TDataModAcMySql::ExportAccessToServer(const std::string& newDatabaseName,
                                           const std::string& tableType, bool structureOnly) {
    bool result = true;
    bool proceed = true;
    stage_ = 0;
    const std::string db = mysql::quoteIdentifier(newDatabaseName);
    // utf8mb4, so Access text in any script arrives whatever the server's default set is.
    SqlScript = "CREATE DATABASE IF NOT EXISTS " + db + " DEFAULT CHARACTER SET utf8mb4;\r\n";
    SqlScript += "USE " + db + ";\r\n";

    // Saved queries are not tables: they get no statement and no copy, and are named at the end.
    std::vector<std::string> tables = ADOConnection1->GetTableNames();
    std::vector<std::string> queries = ADOConnection1->GetViewNames();

    Fire(OnConvertBegin, this, newDatabaseName, static_cast<int>(tables.size()));
    for (const std::string& name : tables) {
        if (!BuildCreateTableSql(name, tableType)) {
            result = false;
            break;
        }
    }
    if (result && CopyRelationships) {
        appendForeignKeySql(tables, tableType);
    }
    Fire(OnEditSql, this, proceed);
    if (proceed) {
        ExecuteScript(SqlScript);
    } else {
        result = false;
    }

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
    if (!queries.empty()) {
        std::string names;
        for (const std::string& q : queries) {
            names += (names.empty() ? "" : ", ") + q;
        }
        notice("Saved queries are not tables and were not exported: " + names);
    }
    Fire(OnConvertEnd, this);
    return result;
}

void TDataModAcMySql::copyRows(const std::vector<std::string>& tables) {
    // Strict for every table: a multi-row insert into a non-transactional table would otherwise
    // adjust a bad value after the first row instead of refusing it.
    TheSqlConnection.execute(
        "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, "
        "',STRICT_ALL_TABLES'))");
    // The foreign keys are there before the rows: with their checks on, the rows of a table
    // would have to come after those they name. They are checked when all rows are in.
    TheSqlConnection.execute("SET SESSION foreign_key_checks = 0");
    int number = 0;
    for (const std::string& name : tables) {
        ++number;
        QryTable.close();
        QryTable.setTable(name);
        QryTable.open();

        AdoTable.Close();
        AdoTable.SetTableName(name);
        AdoTable.Open();
        std::int64_t count = AdoTable.RecordCount();
        Fire(OnTableBegin, this, AdoTable.TableName(), count, number);

        stage_ = 0;
        AdoTable.First();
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
    }
}

void TDataModAcMySql::copyTableRows(const std::string& name, std::vector<int> source) {
    // The file is read and the rows formatted on a second thread while this one waits for the
    // server, which is the slower side; events and every server call stay on this thread.
    StatementProducer producer(ADOConnection1->session().rows(name), std::move(source),
                               QryTable.head(), QryTable.statementLimit(),
                               TheSqlConnection.noBackslashEscapes());
    std::int64_t reported = 0;
    auto reportStored = [&] {
        while (reported < static_cast<std::int64_t>(QryTable.storedRows())) {
            Fire(OnRowCopied, this, ++reported);
        }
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

void TDataModAcMySql::notice(const std::string& text) {
    if (OnNotice) {
        OnNotice(text);
    } else {
        Messages.show(text);
    }
}

}  // namespace velunder
