// The views of the MySQL database as saved queries of the new Access file: each view that Access
// SQL can state exactly becomes a select query, after the views it reads; the others are copied
// as tables of their rows and named, each with its reason, at the end of the conversion.

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "access_sql/ViewTranslation.h"
#include "mysql/Quote.h"
#include "to_access/ToAccessCopy.h"

namespace velunder {

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ToAccessCopy::readViewDefinitions(
    const std::string& databaseName) {
    server_.openReadQuery(
        "SELECT TABLE_NAME AS name, VIEW_DEFINITION AS def FROM information_schema.VIEWS "
        "WHERE TABLE_SCHEMA = " +
        mysql::quoteString(databaseName) + " ORDER BY TABLE_NAME");
    // The rows are copied out before returning because planViewQueries runs its next queries
    // through the same catalog.
    std::vector<std::pair<std::string, std::string>> out;
    server_.catalog.first();
    while (!server_.catalog.eof()) {
        out.emplace_back(server_.catalog.fieldByName("name").asText(),
                         server_.catalog.fieldByName("def").asText());
        server_.catalog.next();
    }
    return out;
}

// Works in four steps: collect the columns and keys of all sources, translate each view on its
// own, order the views by what they read, then hand out the results. Views that became queries are
// removed from tables; the others stay there, to be copied as tables, and get a line in leftOut.
// With no views, both lists are left as they were.
std::vector<jet::SavedQuery> ToAccessCopy::planViewQueries(const std::string& databaseName,
                                                           TNameList& tables,
                                                           std::vector<std::string>& leftOut) {
    using access_sql::ViewSource;
    const auto views = readViewDefinitions(databaseName);
    if (views.empty()) {
        return {};
    }
    const std::string schema = mysql::quoteString(databaseName);

    // Every table and view of the database with its columns and primary key.
    std::map<std::string, ViewSource> sources;
    server_.openReadQuery(
        "SELECT TABLE_NAME AS tab, COLUMN_NAME AS col, COLUMN_TYPE AS type, IS_NULLABLE AS "
        "nullable FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        schema + " ORDER BY TABLE_NAME, ORDINAL_POSITION");
    server_.catalog.first();
    while (!server_.catalog.eof()) {
        const std::string table = server_.catalog.fieldByName("tab").asText();
        // The first column of a table creates its entry and later ones add to it. The query's sort
        // by ordinal position is what keeps the columns in table order.
        ViewSource& s = sources[table];
        s.name = table;
        const bool nullable = server_.catalog.fieldByName("nullable").asText() != "NO";
        s.columns.push_back(
            {server_.catalog.fieldByName("col").asText(),
             access_sql::columnKindOfType(server_.catalog.fieldByName("type").asText(), nullable),
             nullable});
        server_.catalog.next();
    }
    server_.openReadQuery(
        "SELECT TABLE_NAME AS tab, COLUMN_NAME AS col FROM information_schema.KEY_COLUMN_USAGE "
        "WHERE TABLE_SCHEMA = " +
        schema + " AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY TABLE_NAME, ORDINAL_POSITION");
    server_.catalog.first();
    while (!server_.catalog.eof()) {
        auto s = sources.find(server_.catalog.fieldByName("tab").asText());
        if (s != sources.end()) {
            // Key columns arrive in key order, which can differ from column order. A table absent
            // from the column query is passed over rather than created without columns.
            s->second.primaryKey.push_back(server_.catalog.fieldByName("col").asText());
        }
        server_.catalog.next();
    }
    const access_sql::ViewSourceLookup lookup =
        [&](const std::string& name) -> std::optional<ViewSource> {
        if (auto s = sources.find(name); s != sources.end()) {
            return s->second;
        }
        return std::nullopt;
    };

    // views, translated and state are parallel, so one index stands for the same view in all
    // three.
    std::map<std::string, size_t> viewIndex;
    for (size_t i = 0; i < views.size(); ++i) {
        viewIndex[views[i].first] = i;
    }
    std::vector<access_sql::TranslatedView> translated;
    for (const auto& [name, definition] : views) {
        // An empty definition is not parsed; the view gets a ready-made problem text and so ends
        // up in leftOut.
        translated.push_back(
            definition.empty() ? access_sql::TranslatedView{name,
                                                            std::nullopt,
                                                            {},
                                                            "its definition is not visible to "
                                                            "this user (SHOW VIEW)",
                                                            {}}
                               : access_sql::translateView(name, definition, databaseName, lookup));
        // Access names ignore letter case: a view named as another table or view apart from
        // case cannot be a query beside it.
        for (const std::string& t : tables) {
            // The exact name is skipped because the list may hold the view itself. With "Orders"
            // in the list, a view "orders" gets the problem. An earlier problem is kept, so the
            // first reason found is the one reported.
            if (t != name && lower(t) == lower(name) && translated.back().problem.empty()) {
                translated.back().problem = "its name differs from " + t + " only in letter case";
                translated.back().query.reset();
            }
        }
    }

    // Each query after the views it reads; one that reads a view left out is left out too.
    std::vector<int> state(views.size(), 0);
    std::vector<size_t> order;
    // Depth-first walk that appends a view after the views it reads. If a reads b and b reads c,
    // the order is c, b, a, and a problem in c passes to b and from there to a.
    std::function<void(size_t)> visit = [&](size_t i) {
        if (state[i]) {
            return;
        }
        // Marked before the recursion, not after it, so that views reading each other cannot
        // recurse without end.
        state[i] = 1;
        for (const std::string& r : translated[i].reads) {
            auto v = viewIndex.find(r);
            // Names that are not views are plain tables and put no constraint on the order.
            if (v == viewIndex.end() || v->second == i) {
                continue;
            }
            visit(v->second);
            if (translated[i].problem.empty() && !translated[v->second].problem.empty()) {
                translated[i].problem = "it reads the view " + r + ", which is left out";
                translated[i].query.reset();
            }
        }
        order.push_back(i);
    };
    for (size_t i = 0; i < views.size(); ++i) {
        visit(i);
    }

    std::vector<jet::SavedQuery> queries;
    for (size_t i : order) {
        access_sql::TranslatedView& t = translated[i];
        if (t.problem.empty() && t.query) {
            queries.push_back(std::move(*t.query));
            // The name leaves the table list so that the view is not also copied as a table of
            // rows.
            tables.erase(std::remove(tables.begin(), tables.end(), t.name), tables.end());
        }
    }
    // Runs over translated, not order, so the reasons are listed in the order the views were read.
    // Only name and problem are used here, as the queries have been moved out.
    for (const access_sql::TranslatedView& t : translated) {
        if (!t.problem.empty()) {
            leftOut.push_back(t.name + ": " + t.problem);
        }
    }
    return queries;
}

}  // namespace velunder
