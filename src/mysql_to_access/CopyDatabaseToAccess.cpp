// All tables of the current database into the new Access file: structures first, then, unless
// only structures were asked for, every row of every table.

#include <mysql.h>

#include <set>

#include "mysql/Quote.h"
#include "mysql_dialect/DataAccMySql.h"
#include "mysql_to_access/ColumnPlan.h"
#include "mysql_to_access/RowsAhead.h"

namespace velunder {

namespace {

// The statement that reads a table's rows, found through `q`, each value in the form its Access
// column takes.
std::string rowStatement(mysql::ReadOnlyQuery& q, const std::string& quotedTable,
                         const ColumnPlanOptions& options) {
    q.close();
    q.setFetchMode(mysql::FetchMode::Buffered);
    q.setSql("select * from " + quotedTable + " where 1=0");
    q.open();
    // The server writes a float with six digits only (1.2345678 as 1.23457). The same value as a
    // double comes with every digit of what is stored, which the Single column takes exactly.
    // Multiplying by 1E0 makes it a double on every server version.
    // A spatial value goes as its well-known binary form, without the server's SRID prefix; a
    // bit value as its number where the column is a number; a time, which may pass a day or
    // lie before zero, as the date and time that far from day zero, 1899-12-30.
    bool rewritten = false;
    std::string columns;
    for (size_t i = 0; i < q.fieldCount(); ++i) {
        const mysql::FieldDef& def = q.fieldDef(i);
        const std::string name = mysql::quoteIdentifier(def.name);
        std::string expression;
        if (def.typeCode == MYSQL_TYPE_FLOAT) {
            expression = "(" + name + " * 1E0)";
        } else if (def.typeCode == MYSQL_TYPE_GEOMETRY) {
            expression = "ST_AsBinary(" + name + ")";
        } else if (def.typeCode == MYSQL_TYPE_BIT &&
                   bitHeldAsNumber(static_cast<int>(def.declaredSize), options.engineType)) {
            expression = "CAST(" + name + " AS UNSIGNED)";
        } else if (def.typeCode == MYSQL_TYPE_TIME && options.allTypes) {
            expression = "ADDTIME(CAST('1899-12-30' AS DATETIME), " + name + ")";
        }
        rewritten = rewritten || !expression.empty();
        columns += (i ? ", " : "") + (expression.empty() ? name : expression + " AS " + name);
    }
    q.close();
    return "select " + (rewritten ? columns : std::string("*")) + " from " + quotedTable;
}

}  // namespace

void TDataModAcMySql::CopyDatabaseToAccess(const std::string& databaseName, bool structureOnly) {
    // The remarks of a conversion (relationships left out or not enforced, columns widened for
    // their relationships) are said together once it has ended, not one by one on the way.
    gatheredNotices_.emplace();
    auto sayGathered = [this] {
        std::vector<std::string> remarks = std::move(*gatheredNotices_);
        gatheredNotices_.reset();
        std::string text;
        for (const std::string& r : remarks) {
            text += (text.empty() ? "" : "\n") + r;
        }
        if (!text.empty()) {
            notice(text);
        }
    };
    try {
        copyDatabaseToAccess(databaseName, structureOnly);
    } catch (...) {
        sayGathered();
        throw;
    }
    sayGathered();
}

void TDataModAcMySql::copyDatabaseToAccess(const std::string& databaseName, bool structureOnly) {
    TNameList tables = GetTableList(databaseName);
    // Views that Access SQL can state become saved queries; the others, and all with
    // ViewsAsTables, are copied as tables of their rows.
    std::vector<std::string> viewsLeftOut;
    std::vector<jet::SavedQuery> queries;
    std::set<std::string> views;
    for (const auto& v : readViewDefinitions(databaseName)) {
        views.insert(v.first);
    }
    if (!ViewsAsTables && !views.empty()) {
        queries = planViewQueries(databaseName, tables, viewsLeftOut);
    }
    Fire(OnConvertBegin, this, databaseName, static_cast<int>(tables.size()));

    // What the Access file has to say when it is finished (a relationship the rows do not
    // satisfy) is a remark for the user.
    auto remark = [this](const std::string& text) { notice(text); };
    if (Catalog) {
        Catalog->OnInfoMessage = remark;
    }
    ADOConnection1->OnInfoMessage = remark;

    relatedTypes_.clear();
    const std::string widened =
        CopyRelationships ? planRelatedTypes(databaseName, tables) : std::string();
    bool allBuilt = true;
    extendedTimes_.clear();
    coarseTimes_.clear();
    std::vector<std::string> viewsNotCopied;
    for (auto name = tables.begin(); name != tables.end();) {
        if (BuildAccessTable(*name)) {
            ++name;
        } else if (views.count(*name)) {
            // A view whose rows Access cannot hold (a SUM wider than its decimals) has shown
            // why; the other tables still come.
            viewsNotCopied.push_back(*name);
            name = tables.erase(name);
        } else {
            allBuilt = false;
            break;
        }
    }
    reportTimeColumns();
    if (allBuilt && CopyRelationships) {
        if (!widened.empty()) {
            notice(widened);
        }
        buildAccessRelationships(databaseName, tables);
    }
    if (allBuilt) {
        for (const jet::SavedQuery& q : queries) {
            try {
                Catalog->appendSavedQuery(q);
            } catch (const std::exception& e) {
                viewsLeftOut.push_back(q.name + ": " + e.what());
            }
        }
    }
    if (!viewsLeftOut.empty()) {
        std::string text = "Views copied as tables of their rows, not as saved queries: ";
        for (size_t i = 0; i < viewsLeftOut.size(); ++i) {
            text += (i ? "; " : "") + viewsLeftOut[i];
        }
        notice(text + ".");
    }
    if (!viewsNotCopied.empty()) {
        std::string text = "Views not copied at all, as Access cannot hold their columns: ";
        for (size_t i = 0; i < viewsNotCopied.size(); ++i) {
            text += (i ? ", " : "") + viewsNotCopied[i];
        }
        notice(text + ".");
    }
    // The catalogue is released; the file stays open, unfinished, on the connection it shares
    // with the row copy, and takes its name only at the end.
    Catalog.reset();

    bool complete = allBuilt && structureOnly;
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
                const std::string select =
                    rowStatement(SqlTable, quoted, {EngineType, ConvertAllTypes});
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
                std::vector<adox::FieldTarget> targets;
                for (int j = 0; j < fieldCount; ++j) {
                    targets.push_back(AdoTable.Fields(j).Target());
                }
                {
                    // The server's rows are read and converted on another core meanwhile.
                    RowsAhead rows(SqlTable, std::move(targets));
                    while (rows.next()) {
                        AdoTable.Append();
                        stage = 1;
                        std::span<ServerCell> values = rows.row();
                        for (int j = 0; j < fieldCount; ++j) {
                            ServerCell& cell = values[static_cast<size_t>(j)];
                            if (auto* v = std::get_if<jet::Value>(&cell)) {
                                AdoTable.Fields(j).SetEngineValue(std::move(*v));
                            } else {
                                AdoTable.Fields(j).SetValue(
                                    std::move(std::get<adox::Variant>(cell)));
                            }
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
            complete = true;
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

    // Closing: a complete file takes its name; one that is not is dropped, with a message that
    // nothing was replaced.
    AdoTable.Close();
    FinishAccessFile(complete);
    SqlTable.close();
    Fire(OnConvertEnd, this);
}

}  // namespace velunder
