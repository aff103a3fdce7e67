/*
 * Turns saved Access queries into CREATE VIEW statements for MySQL, and sets aside with reasons
 * those that cannot be carried over. Each query is first read and parsed and its reads of other
 * queries noted, then the queries are ordered by those reads, then translated in that order.
 * Columns of each finished view join those of the tables, so later queries can be translated
 * against them. A problem found at any step keeps the query out, and with it whatever reads it.
 */
#include "access_sql/MySqlViews.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "access_sql/AccessSqlText.h"
#include "access_sql/QueryError.h"
#include "access_sql/QueryModel.h"
#include "common/AsciiCase.h"
#include "mysql/IdentifierRules.h"

namespace velunder::access_sql {

namespace {

// Doubles a backtick inside the name so that it cannot end the quoting early: a`b becomes `a``b`.
std::string ident(const std::string& name) {
    std::string out = "`";
    for (char c : name) {
        out += c;
        if (c == '`') {
            out += '`';
        }
    }
    return out + "`";
}

// Select and Union would fall to the default and be called action queries; planViews filters them
// out before calling.
std::string kindProblem(QueryKind kind) {
    switch (kind) {
        case QueryKind::Crosstab:
            return "a crosstab query (TRANSFORM ... PIVOT)";
        case QueryKind::PassThrough:
            return "a pass-through query (its SQL is for another server)";
        case QueryKind::DataDefinition:
            return "a data-definition query";
        case QueryKind::Unknown:
            return "a query of a kind this program cannot read";
        default:
            return std::string("an action query (") + queryKindName(kind) + ")";
    }
}

// Indexes in uses refer to the items vector, which keeps the order of the incoming queries.
struct Item {
    PlannedView view;
    std::optional<Statement> statement;
    std::vector<size_t> uses;  // other queries it reads
    int state = 0;             // for the ordering: 0 new, 1 being visited, 2 placed
};

}  // namespace

ViewPlan planViews(const std::vector<jet::SavedQuery>& queries,
                   const std::vector<SourceColumns>& tables) {
    std::vector<Item> items(queries.size());
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < queries.size(); ++i) {
        // If two names differ only in case, the later query takes the entry and readers are tied
        // to that one.
        byName[asciiUpperCase(queries[i].name)] = i;
    }
    for (size_t i = 0; i < queries.size(); ++i) {
        Item& it = items[i];
        it.view.name = queries[i].name;
        try {
            QueryModel model = readQueryModel(queries[i]);
            // Set before the kind is checked, so a query left out for its kind still carries its
            // SQL text.
            it.view.accessSql = accessSql(model);
            if (model.kind != QueryKind::Select && model.kind != QueryKind::Union) {
                it.view.problems.push_back(kindProblem(model.kind));
                continue;
            }
            it.statement = parseAccessSql(it.view.accessSql);
        } catch (const QueryError& e) {
            it.view.problems.push_back("its SQL could not be read: " + e.message());
            continue;
        }
        for (const std::string& source : sourcesOf(*it.statement)) {
            auto q = byName.find(asciiUpperCase(source));
            // A query that names itself gets no edge here; the name is left to the lookup during
            // translation.
            if (q != byName.end() && q->second != i) {
                it.uses.push_back(q->second);
            }
        }
        if (const std::string why = mysql::identifierProblem(it.view.name); !why.empty()) {
            it.view.problems.push_back("its name " + why);
        }
    }

    // Depth first in catalogue order: each query after those it reads.
    std::vector<size_t> order;
    // With A reading B and B reading A, visiting A reaches B, which finds A in state 1: A gets the
    // problem and B is placed first. B is then left out because A was not created, and A because B
    // was not.
    std::function<void(size_t)> visit = [&](size_t i) {
        if (items[i].state == 2) {
            return;
        }
        if (items[i].state == 1) {
            items[i].view.problems.push_back("it reads itself through other queries");
            return;
        }
        items[i].state = 1;
        for (size_t u : items[i].uses) {
            visit(u);
        }
        items[i].state = 2;
        order.push_back(i);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        visit(i);
    }

    std::map<std::string, SourceColumns> sources;
    for (const SourceColumns& t : tables) {
        sources[asciiUpperCase(t.name)] = t;
    }
    std::vector<bool> created(items.size(), false);
    ViewPlan plan;
    for (size_t i : order) {
        Item& it = items[i];
        for (size_t u : it.uses) {
            // The order puts what a query reads before it, so false means left out, or part of a
            // cycle, and not merely still to come.
            if (!created[u]) {
                it.view.problems.push_back("it reads the query " + items[u].view.name +
                                           ", which is left out");
            }
        }
        if (!it.view.problems.empty() || !it.statement) {
            continue;
        }
        SourceLookup lookup = [&](const std::string& name) -> std::optional<SourceColumns> {
            auto s = sources.find(asciiUpperCase(name));
            if (s == sources.end()) {
                return std::nullopt;
            }
            return s->second;
        };
        ViewTranslation t = translateToMySql(*it.statement, lookup);
        if (!t.problems.empty()) {
            it.view.problems = t.problems;
            continue;
        }
        it.view.createView = "CREATE VIEW " + ident(it.view.name) + " AS " + t.select + ";";
        created[i] = true;
        // Without known columns nothing is registered, so the lookup does not learn of this view.
        if (!t.columns.empty()) {
            sources[asciiUpperCase(it.view.name)] = SourceColumns{it.view.name, t.columns, t.kinds};
        }
        // Copied, not moved, because later readers' messages may still need names from items.
        plan.views.push_back(it.view);
    }
    // Runs after the translation loop, since moving a view out empties the name those messages
    // use. These come out in catalogue order, unlike plan.views, which must be created in the
    // order given.
    for (Item& it : items) {
        if (!it.view.problems.empty()) {
            plan.leftOut.push_back(std::move(it.view));
        }
    }
    return plan;
}

}  // namespace velunder::access_sql
