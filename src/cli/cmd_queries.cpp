/*
 * Adds the "queries" command, which turns the saved queries of a file into JSON lines. Each query
 * is read into a model, from which come its kind, its parameters and its SQL text. A QueryError is
 * kept with its own query and counted, so the loop goes on to the next one. The lines are gathered
 * in one string and printed after the loop, so another kind of exception ends the command before
 * stdout gets anything.
 */
#include <fmt/core.h>

#include "access_sql/AccessSqlText.h"
#include "access_sql/QueryError.h"
#include "access_sql/QueryModel.h"
#include "cli/AccessFile.h"
#include "cli/Command.h"
#include "cli/JsonValue.h"
#include "jet/api/Reading.h"

namespace velunder::cli {

// One JSON object per saved query: name, kind, parameters and the SQL Access shows. A query whose
// rows make no statement is still listed, with "sql": null and the reason, and the exit status
// says that not everything was read.
Command registerQueriesCommand(CLI::App& app) {
    Command c;
    c.sub = app.add_subcommand("queries", "List the saved queries of an Access file as JSON lines");
    auto file = std::make_shared<std::string>();
    c.sub->add_option("FILE", *file, "Access file")->required();
    c.run = [file] {
        jet::Database db = openAccessFile(*file);
        int failed = 0;
        std::string out;
        for (const jet::SavedQuery& saved : jet::readSavedQueries(db)) {
            out += "{\"name\":";
            appendJsonString(out, saved.name);
            std::string sql, error;
            // Declared outside the try because kind and parameters are written after a failure
            // too. If accessSql() throws, q already holds the model that was read; if
            // readQueryModel() throws, q is still default-constructed.
            access_sql::QueryModel q;
            try {
                q = access_sql::readQueryModel(saved);
                sql = access_sql::accessSql(q);
            } catch (const access_sql::QueryError& e) {
                error = e.message();
                ++failed;
            }
            out += ",\"kind\":";
            appendJsonString(out, access_sql::queryKindName(q.kind));
            out += ",\"parameters\":[";
            for (size_t i = 0; i < q.parameters.size(); ++i) {
                out += i ? ",{\"name\":" : "{\"name\":";
                appendJsonString(out, q.parameters[i].name);
                out += ",\"type\":";
                appendJsonString(out, q.parameters[i].type);
                out += "}";
            }
            out += "],\"sql\":";
            // The error text selects the form: "sql" holds the statement, or it is null and
            // "error" follows with the reason.
            if (error.empty()) {
                appendJsonString(out, sql);
            } else {
                out += "null,\"error\":";
                appendJsonString(out, error);
            }
            out += "}\n";
        }
        fmt::print("{}", out);
        // Stdout has the complete list by now, so a script can use it even with the error status.
        // One failure prints "1 saved query could not be read", two print "2 saved queries".
        if (failed) {
            fmt::print(stderr, "{} saved quer{} could not be read\n", failed,
                       failed == 1 ? "y" : "ies");
            return kExitError;
        }
        return kExitOk;
    };
    return c;
}

}  // namespace velunder::cli
