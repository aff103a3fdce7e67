/*
 * Turns a select or union QueryModel into catalogue flags and query rows, the reverse of
 * readQueryModel. Rows are built from their attribute and appended one by one, so the order of the
 * code is the order of the stored rows. Empty aliases and database names become absent values, not
 * empty strings.
 */
#include "access_sql/QueryRows.h"

#include "access_sql/QueryError.h"

namespace velunder::access_sql {

namespace {

using namespace jet::query_row;

// This is 128 in bits 4-7, the value readQueryModel takes for a union.
constexpr uint32_t kUnionObjectFlags = 0x80;

jet::QueryRow row(int attribute) {
    jet::QueryRow r;
    r.attribute = attribute;
    return r;
}

std::optional<std::string> nonEmpty(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

jet::SavedQuery savedQueryOf(const QueryModel& q) {
    if (q.kind != QueryKind::Select && q.kind != QueryKind::Union) {
        throw QueryError("saved query '" + q.name + "': only select and union queries are written");
    }
    jet::SavedQuery out;
    out.name = q.name;
    out.objectFlags = q.kind == QueryKind::Union ? kUnionObjectFlags : 0;
    auto& rows = out.rows;

    jet::QueryRow start = row(kStart);
    start.flag = 0;
    rows.push_back(start);
    rows.push_back(row(kEnd));
    jet::QueryRow type = row(kType);
    // States the kind a second time in the type row's own numbering, so it must change together
    // with objectFlags.
    type.flag = q.kind == QueryKind::Union ? 9 : 1;
    rows.push_back(type);

    jet::QueryRow flags = row(kFlags);
    if (q.kind == QueryKind::Union) {
        // The file has markers for two texts, so a longer union must arrive with its further parts
        // already joined into the second.
        if (q.unionParts.size() != 2) {
            throw QueryError("saved query '" + q.name + "': a union is stored as two parts");
        }
        // The bit is set for UNION and clear for UNION ALL, the reverse of unionAll.
        flags.flag = q.unionAll ? 0 : 0x02;
        rows.push_back(flags);
        for (size_t i = 0; i < 2; ++i) {
            jet::QueryRow part = row(kTable);
            part.name2 = "X7YZ_____" + std::to_string(i + 1);
            part.expression = q.unionParts[i];
            rows.push_back(part);
        }
    } else {
        // These bits must match the constants readQueryModel tests. DISTINCT with TOP gives 0x02 |
        // 0x10 = 0x12.
        int f = (q.selectStar ? 0x01 : 0) | (q.distinct ? 0x02 : 0) | (q.ownerAccess ? 0x04 : 0) |
                (q.distinctRow ? 0x08 : 0) | (q.top ? 0x10 : 0) | (q.topPercent ? 0x20 : 0);
        flags.flag = f;
        if (q.top) {
            // readQueryModel refuses a TOP flag whose row lacks this count.
            flags.name1 = q.topValue;
        }
        rows.push_back(flags);
        for (const QueryTable& t : q.tables) {
            jet::QueryRow r = row(kTable);
            r.name1 = t.name;
            r.name2 = nonEmpty(t.alias);
            r.expression = nonEmpty(t.database);
            rows.push_back(r);
        }
        for (const QueryColumn& c : q.columns) {
            jet::QueryRow r = row(kColumn);
            r.expression = c.expression;
            r.name1 = nonEmpty(c.alias);
            r.flag = c.flag;
            rows.push_back(r);
        }
        for (const QueryJoin& j : q.joins) {
            jet::QueryRow r = row(kJoin);
            r.name1 = j.left;
            r.name2 = j.right;
            r.expression = j.on;
            r.flag = j.type;
            rows.push_back(r);
        }
        if (q.where) {
            jet::QueryRow r = row(kWhere);
            r.expression = *q.where;
            rows.push_back(r);
        }
        for (const QueryColumn& g : q.groupBy) {
            jet::QueryRow r = row(kGroupBy);
            r.expression = g.expression;
            r.flag = g.flag;
            rows.push_back(r);
        }
        if (q.having) {
            jet::QueryRow r = row(kHaving);
            r.expression = *q.having;
            rows.push_back(r);
        }
    }
    // Outside the branch because a union is ordered as a whole, by rows of the same form.
    // Ascending order leaves name1 absent.
    for (const QueryOrder& o : q.orderBy) {
        jet::QueryRow r = row(kOrderBy);
        r.expression = o.expression;
        if (o.descending) {
            r.name1 = "D";
        }
        rows.push_back(r);
    }
    return out;
}

}  // namespace velunder::access_sql
