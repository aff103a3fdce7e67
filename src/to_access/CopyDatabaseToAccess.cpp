// All tables of the current database into the new Access file: structures first, then, unless
// only structures were asked for, every row of every table.

#include <mysql.h>

#include <set>

#include "common/AsciiCase.h"
#include "mysql/Quote.h"
#include "to_access/ColumnPlan.h"
#include "to_access/IntoPlan.h"
#include "to_access/RowsAhead.h"
#include "to_access/ToAccessCopy.h"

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

void ToAccessCopy::copyDatabase(const std::string& databaseName, bool structureOnly) {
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
        // The file's remarks can come after this copy has ended (the catalogue or the
        // connection outlives it): from then on they go where a remark outside a copy goes.
        if (remarksHooked_) {
            auto later = [&onNotice = onNotice_, &messages = messages_](const std::string& remark) {
                if (onNotice) {
                    onNotice(remark);
                } else {
                    messages.show(remark);
                }
            };
            if (file_.catalog) {
                file_.catalog->OnInfoMessage = later;
            }
            file_.connection->OnInfoMessage = later;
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

void ToAccessCopy::copyDatabaseToAccess(const std::string& databaseName, bool structureOnly) {
    TNameList tables = server_.tableList(databaseName);
    // Views that Access SQL can state become saved queries; the others, and all with
    // viewsAsTables, are copied as tables of their rows.
    std::vector<std::string> viewsLeftOut;
    std::vector<jet::SavedQuery> queries;
    std::set<std::string> views;
    for (const auto& v : readViewDefinitions(databaseName)) {
        views.insert(v.first);
    }
    if (!options_.viewsAsTables && !views.empty()) {
        queries = planViewQueries(databaseName, tables, viewsLeftOut);
    }
    // Into a file that exists: what clashes is decided before anything is written, and the file
    // is then written anew holding what it had.
    std::set<std::string> appendTo;
    if (options_.into.enabled) {
        std::vector<std::string> queryNames;
        for (const auto& q : queries) {
            queryNames.push_back(q.name);
        }
        std::optional<IntoPlan> plan;
        if (file_.reopenExisting()) {
            plan = planIntoExisting(file_.connection->session(), file_.connection->session().path(),
                                    tables, queryNames, options_.into);
            if (!plan->refusal.empty()) {
                messages_.show(plan->refusal);
                plan.reset();
            }
        }
        if (plan) {
            try {
                file_.connection->session().rewrite(std::move(plan->carry));
            } catch (const std::exception& e) {
                file_.showError(e);
                plan.reset();
            }
        }
        if (!plan) {
            file_.catalog.reset();
            file_.finish(false);
            return;
        }
        std::erase_if(tables,
                      [&](const std::string& t) { return plan->skip.count(asciiLowerCase(t)); });
        std::erase_if(queries, [&](const jet::SavedQuery& q) {
            return plan->skip.count(asciiLowerCase(q.name));
        });
        appendTo = std::move(plan->append);
    }
    auto appended = [&](const std::string& t) { return appendTo.count(asciiLowerCase(t)) != 0; };
    // The server's relationships are made among the tables made here, not those appended to.
    TNameList made = tables;
    std::erase_if(made, appended);
    Fire(events_.OnConvertBegin, events_.sender, databaseName, static_cast<int>(tables.size()));

    // What the Access file has to say when it is finished (a relationship the rows do not
    // satisfy) is a remark for the user.
    auto remark = [this](const std::string& text) { notice(text); };
    if (file_.catalog) {
        file_.catalog->OnInfoMessage = remark;
    }
    file_.connection->OnInfoMessage = remark;
    remarksHooked_ = true;

    relatedTypes_.clear();
    const std::string widened =
        options_.copyRelationships ? planRelatedTypes(databaseName, made) : std::string();
    bool allBuilt = true;
    extendedTimes_.clear();
    coarseTimes_.clear();
    std::vector<std::string> viewsNotCopied;
    for (auto name = tables.begin(); name != tables.end();) {
        if (appended(*name) || buildTable(*name)) {
            ++name;
        } else if (views.count(*name)) {
            std::erase(made, *name);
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
    if (allBuilt && options_.copyRelationships) {
        if (!widened.empty()) {
            notice(widened);
        }
        buildAccessRelationships(databaseName, made);
    }
    if (allBuilt) {
        for (const jet::SavedQuery& q : queries) {
            try {
                file_.catalog->appendSavedQuery(q);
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
    file_.catalog.reset();

    bool complete = allBuilt && structureOnly;
    // Columns appended to must take the server's before any row is written.
    for (const auto& name : tables) {
        if (!allBuilt || !appended(name)) {
            continue;
        }
        server_.rows.close();
        server_.rows.setFetchMode(mysql::FetchMode::Buffered);
        server_.rows.setSql("select * from " + mysql::quoteIdentifier(name) + " where 1=0");
        server_.rows.open();
        std::vector<mysql::FieldDef> fields;
        for (size_t i = 0; i < server_.rows.fieldCount(); ++i) {
            fields.push_back(server_.rows.fieldDef(i));
        }
        server_.rows.close();
        const std::string why =
            appendRefusal(name, fields, file_.connection->session().fieldTargets(name));
        if (!why.empty()) {
            messages_.show(why);
            allBuilt = false;
            complete = false;
        }
    }
    if (!structureOnly && allBuilt && file_.connectToServer("", "")) {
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
                server_.rows.close();
                server_.connection.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
                inSnapshot = true;
                server_.openReadQuery("select count(*) from " + quoted);
                const int64_t rowCount = server_.catalog.field(0).asInteger();
                const std::string select = rowStatement(
                    server_.rows, quoted, {options_.engineType, options_.convertAllTypes});
                server_.rows.setFetchMode(mysql::FetchMode::Streaming);
                server_.rows.setSql(select);
                server_.rows.open();

                file_.table.Close();
                file_.table.SetTableName(name);
                file_.table.Open();
                Fire(events_.OnTableBegin, events_.sender, name, rowCount, number);

                stage = 0;
                server_.rows.first();
                int64_t row = 0;
                // The server's columns in their order, each to the file's column of its name (the
                // same place in a table made here).
                const int fieldCount = appended(name) ? static_cast<int>(server_.rows.fieldCount())
                                                      : file_.table.FieldCount();
                std::vector<int> slot;
                std::vector<adox::FieldTarget> targets;
                for (int i = 0; i < fieldCount; ++i) {
                    int j = i;
                    if (appended(name)) {
                        const std::string wanted =
                            asciiLowerCase(server_.rows.fieldDef(static_cast<size_t>(i)).name);
                        for (j = 0; j < file_.table.FieldCount(); ++j) {
                            if (asciiLowerCase(file_.table.Fields(j).Target().name) == wanted) {
                                break;
                            }
                        }
                    }
                    slot.push_back(j);
                    targets.push_back(file_.table.Fields(j).Target());
                }
                {
                    // The server's rows are read and converted on another core meanwhile.
                    RowsAhead rows(server_.rows, std::move(targets));
                    while (rows.next()) {
                        file_.table.Append();
                        stage = 1;
                        std::span<ServerCell> values = rows.row();
                        for (int j = 0; j < fieldCount; ++j) {
                            ServerCell& cell = values[static_cast<size_t>(j)];
                            adox::Field& field = file_.table.Fields(slot[static_cast<size_t>(j)]);
                            if (auto* v = std::get_if<jet::Value>(&cell)) {
                                field.SetEngineValue(std::move(*v));
                            } else {
                                field.SetValue(std::move(std::get<adox::Variant>(cell)));
                            }
                        }
                        stage = 2;
                        file_.table.Post();
                        ++row;
                        Fire(events_.OnRowCopied, events_.sender, row);
                    }
                }
                server_.rows.close();
                server_.connection.execute("COMMIT");
                inSnapshot = false;
            }
            complete = true;
        } catch (const std::exception& e) {
            file_.showError(e, std::to_string(stage));
            server_.rows.close();
            if (inSnapshot && server_.connection.connected()) {
                try {
                    server_.connection.execute("ROLLBACK");
                } catch (const std::exception&) {  // the connection is gone; nothing to end
                }
            }
        }
    }

    // Closing: a complete file takes its name; one that is not is dropped, with a message that
    // nothing was replaced.
    file_.table.Close();
    file_.finish(complete);
    server_.rows.close();
    Fire(events_.OnConvertEnd, events_.sender);
}

}  // namespace velunder
