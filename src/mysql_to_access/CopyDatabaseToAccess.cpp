// All tables of the current database into the new Access file: structures first, then, unless
// only structures were asked for, every row of every table.

#include <mysql.h>

#include "mysql/Quote.h"
#include "mysql_dialect/DataAccMySql.h"
#include "mysql_to_access/RowsAhead.h"

namespace velunder {

namespace {

// The statement that reads a table's rows, found through `q`.
std::string rowStatement(mysql::ReadOnlyQuery& q, const std::string& quotedTable) {
    q.close();
    q.setFetchMode(mysql::FetchMode::Buffered);
    q.setSql("select * from " + quotedTable + " where 1=0");
    q.open();
    // The server writes a float with six digits only (1.2345678 as 1.23457). The same value as a
    // double comes with every digit of what is stored, which the Single column takes exactly.
    // Multiplying by 1E0 makes it a double on every server version.
    bool anyFloat = false;
    std::string columns;
    for (size_t i = 0; i < q.fieldCount(); ++i) {
        const std::string name = mysql::quoteIdentifier(q.fieldDef(i).name);
        columns += i ? ", " : "";
        if (q.fieldDef(i).typeCode == MYSQL_TYPE_FLOAT) {
            anyFloat = true;
            columns += "(" + name + " * 1E0) AS " + name;
        } else {
            columns += name;
        }
    }
    q.close();
    return "select " + (anyFloat ? columns : std::string("*")) + " from " + quotedTable;
}

}  // namespace

void TDataModAcMySql::CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) {
    const TNameList tables = GetTableList(databaseName);
    Fire(OnConvertBegin, this, databaseName, static_cast<int>(tables.size()));

    // What the Access file has to say when it is finished (a relationship the rows do not
    // satisfy) is a remark for the user.
    auto remark = [this](const std::string& text) { notice(text); };
    if (Catalog) {
        Catalog->OnInfoMessage = remark;
    }
    ADOConnection1->OnInfoMessage = remark;

    bool allBuilt = true;
    extendedTimes_.clear();
    coarseTimes_.clear();
    for (const auto& name : tables) {
        if (!BuildAccessTable(name)) {
            allBuilt = false;
            break;
        }
    }
    reportTimeColumns();
    if (allBuilt && CopyRelationships) {
        buildAccessRelationships(databaseName, tables);
    }
    // Releasing the catalogue finishes the file's structures. It is closed first, as releasing
    // alone would hide a failure to write the file (a full disk): then no file was made, which
    // is said here, and no rows are copied into a file that is not there.
    try {
        if (Catalog) {
            Catalog->closeOwnConnection();
        }
    } catch (const std::exception& e) {
        ShowError(e);
        allBuilt = false;
    }
    Catalog.reset();

    if (!structureOnly && allBuilt && ConnectToServer("", "")) {
        int stage = 0;
        bool inSnapshot = false;
        try {
            int number = 0;
            for (const auto& name : tables) {
                ++number;
                const std::string quoted = mysql::quoteIdentifier(name);
                // The row count and the rows come from one consistent read, so the count the
                // progress shows is the number of rows then copied; rows stream from the server
                // so memory does not grow with the table.
                SqlTable.close();
                TheSqlConnection.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
                inSnapshot = true;
                OpenReadQuery("select count(*) from " + quoted);
                const int64_t rowCount = QryRead.field(0).asInteger();
                const std::string select = rowStatement(SqlTable, quoted);
                SqlTable.setFetchMode(mysql::FetchMode::Streaming);
                SqlTable.setSql(select);
                SqlTable.open();

                AdoTable.Close();
                AdoTable.SetTableName(name);
                AdoTable.Open();
                Fire(OnTableBegin, this, name, rowCount, number);

                stage = 0;
                SqlTable.first();
                int64_t row = 0;
                const int fieldCount = AdoTable.FieldCount();
                {
                    // The server's rows are read and converted on another core meanwhile.
                    RowsAhead rows(SqlTable, static_cast<size_t>(fieldCount));
                    while (rows.next()) {
                        AdoTable.Append();
                        stage = 1;
                        std::span<adox::Variant> values = rows.row();
                        for (int j = 0; j < fieldCount; ++j) {
                            AdoTable.Fields(j).SetValue(std::move(values[static_cast<size_t>(j)]));
                        }
                        stage = 2;
                        AdoTable.Post();
                        ++row;
                        Fire(OnRowCopied, this, row);
                    }
                }
                SqlTable.close();
                TheSqlConnection.execute("COMMIT");
                inSnapshot = false;
            }
        } catch (const std::exception& e) {
            ShowError(e, std::to_string(stage));
            SqlTable.close();
            if (inSnapshot && TheSqlConnection.connected()) {
                try {
                    TheSqlConnection.execute("ROLLBACK");
                } catch (const std::exception&) {  // the connection is gone; nothing to end
                }
            }
        }
    }

    // Closing: the file is finished with every row posted so far.
    AdoTable.Close();
    try {
        ADOConnection1->Close();
    } catch (const std::exception& e) {
        ShowError(e, " while closing the Access file");
    }
    SqlTable.close();
    Fire(OnConvertEnd, this);
}

}  // namespace velunder
