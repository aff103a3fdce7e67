/*
 * Turns the stored rows of one saved query into a QueryModel. A first pass finds the type and
 * flags rows, because the kind they settle decides how later rows are read: a table row is a
 * source table in a select but statement text in a union. A second pass fills the lists in row
 * order, so the order of rows of one attribute becomes their order in the model. Rows that cannot
 * make a statement end in a QueryError that names the query.
 */
#include "access_sql/QueryModel.h"

#include "access_sql/QueryError.h"

namespace velunder::access_sql {

namespace {

using namespace jet::query_row;

// Bits of the flags row of a select-like query.
constexpr int kSelectStar = 0x01;
constexpr int kDistinct = 0x02;
constexpr int kOwnerAccess = 0x04;
constexpr int kDistinctRow = 0x08;
constexpr int kTop = 0x10;
constexpr int kPercent = 0x20;
// The flags row of a union: set for UNION, clear for UNION ALL.
constexpr int kUnionDistinct = 0x02;

// The query kind from bits 4-7 of the object's flags, and the same kind as the type row gives it.
QueryKind kindFromObjectFlags(uint32_t flags) {
    // The mask drops the other flag bits: 0x43 gives 0x40, which is 64, an append query. A value
    // outside the list, such as 0xF0, gives Unknown, which readQueryModel does not reject by
    // itself.
    switch (flags & 0xF0) {
        case 0:
            return QueryKind::Select;
        case 16:
            return QueryKind::Crosstab;
        case 32:
            return QueryKind::Delete;
        case 48:
            return QueryKind::Update;
        case 64:
            return QueryKind::Append;
        case 80:
            return QueryKind::MakeTable;
        case 96:
            return QueryKind::DataDefinition;
        case 112:
            return QueryKind::PassThrough;
        case 128:
            return QueryKind::Union;
        default:
            return QueryKind::Unknown;
    }
}

// These codes are numbered apart from the object flags: an update query is 4 here and 48 there.
// Unknown tells readQueryModel to keep the kind it already has.
QueryKind kindFromTypeRow(int type) {
    switch (type) {
        case 1:
            return QueryKind::Select;
        case 2:
            return QueryKind::MakeTable;
        case 3:
            return QueryKind::Append;
        case 4:
            return QueryKind::Update;
        case 5:
            return QueryKind::Delete;
        case 6:
            return QueryKind::Crosstab;
        case 7:
            return QueryKind::DataDefinition;
        case 8:
            return QueryKind::PassThrough;
        case 9:
            return QueryKind::Union;
        default:
            return QueryKind::Unknown;
    }
}

// The Access SQL name of a parameter's type code (the column type codes of the format).
const char* parameterType(int code) {
    // A null result, as for 13 or 14, makes readQueryModel refuse the whole query instead of
    // declaring a parameter without a usable type.
    switch (code) {
        case 0:
            return "Value";
        case 1:
            return "Bit";
        case 2:
            return "Byte";
        case 3:
            return "Short";
        case 4:
            return "Long";
        case 5:
            return "Currency";
        case 6:
            return "IEEESingle";
        case 7:
            return "IEEEDouble";
        case 8:
            return "DateTime";
        case 9:
            return "Binary";
        case 10:
            return "Text";
        case 11:
            return "LongBinary";
        case 12:
            return "LongText";
        case 15:
            return "Guid";
        case 16:
            return "Decimal";
        default:
            return nullptr;
    }
}

// An absent value and an empty one come out alike, so fields that keep the difference, such as
// where and having, are assigned from the optional directly.
std::string value(const std::optional<std::string>& s) {
    return s ? *s : std::string();
}

// Pass-through and data-definition statements are stored with a trailing NUL.
std::string withoutTrailingNuls(std::string s) {
    // Only the end is trimmed; a NUL inside the statement stays. The empty test must come first,
    // since back() on an empty string is undefined.
    while (!s.empty() && s.back() == '\0') {
        s.pop_back();
    }
    return s;
}

}  // namespace

const char* queryKindName(QueryKind kind) {
    switch (kind) {
        case QueryKind::Select:
            return "select";
        case QueryKind::Union:
            return "union";
        case QueryKind::Crosstab:
            return "crosstab";
        case QueryKind::Append:
            return "append";
        case QueryKind::Update:
            return "update";
        case QueryKind::Delete:
            return "delete";
        case QueryKind::MakeTable:
            return "make-table";
        case QueryKind::PassThrough:
            return "pass-through";
        case QueryKind::DataDefinition:
            return "data-definition";
        case QueryKind::Unknown:
            break;
    }
    return "unknown";
}

QueryModel readQueryModel(const jet::SavedQuery& query) {
    QueryModel m;
    m.name = query.name;
    // Builds the error but does not throw it, so the throw stands visibly at the place that stops
    // the reading.
    auto fail = [&](const std::string& why) {
        return QueryError("saved query '" + query.name + "': " + why);
    };

    const jet::QueryRow* typeRow = nullptr;
    const jet::QueryRow* flagRow = nullptr;
    for (const jet::QueryRow& r : query.rows) {
        // The first type row and the first flags row count; later duplicates are passed over. The
        // pointers lead into query.rows, which must not change during the call.
        if (r.attribute == kType && !typeRow) {
            typeRow = &r;
        } else if (r.attribute == kFlags && !flagRow) {
            flagRow = &r;
        }
    }
    m.kind = kindFromObjectFlags(query.objectFlags);
    // A select by its object flags may say otherwise in its rows, which then hold.
    if (m.kind == QueryKind::Select && typeRow && typeRow->flag) {
        // Object flags of 0 with a type row of 4 therefore give an update query. An unknown code
        // leaves the kind a select.
        QueryKind fromRow = kindFromTypeRow(*typeRow->flag);
        if (fromRow != QueryKind::Unknown) {
            m.kind = fromRow;
        }
    }
    // Access 2007 at times saves a query without its type row (every select query of
    // tests/fixtures/ASampleDatabase.accdb). Where that row would hold nothing but the kind, the
    // object flags tell it; an append, make-table, pass-through or data-definition query keeps its
    // target or statement there, so without it the query cannot be rebuilt.
    const bool kindAlone = m.kind == QueryKind::Select || m.kind == QueryKind::Crosstab ||
                           m.kind == QueryKind::Update || m.kind == QueryKind::Delete ||
                           m.kind == QueryKind::Union;
    if (!typeRow && m.kind != QueryKind::Unknown && !kindAlone) {
        throw fail("its rows have no query type");
    }
    if (typeRow) {
        // The same row values serve several kinds, and the expression goes into both targetType
        // and statement, so users of the model must go by kind to know which field has a meaning.
        m.target = value(typeRow->name1);
        m.targetPath = typeRow->name2;
        m.targetType = typeRow->expression;
        m.statement = withoutTrailingNuls(value(typeRow->expression));
    }

    // Without a flags row the value is 0: a select with no options, but a union that keeps
    // duplicates, since there the clear bit means UNION ALL.
    const int flags = flagRow && flagRow->flag ? *flagRow->flag : 0;
    if (m.kind == QueryKind::Union) {
        m.unionAll = !(flags & kUnionDistinct);
    } else {
        // Flags of 0x12, for example, are 0x02 and 0x10: DISTINCT with TOP.
        m.selectStar = flags & kSelectStar;
        m.distinct = flags & kDistinct;
        m.ownerAccess = flags & kOwnerAccess;
        m.distinctRow = flags & kDistinctRow;
        m.top = flags & kTop;
        m.topPercent = flags & kPercent;
        if (m.top) {
            // flagRow cannot be null here, because top comes from a non-zero flags value, which
            // needs the row.
            m.topValue = value(flagRow->name1);
            if (m.topValue.empty()) {
                throw fail("it is a TOP query without a row count");
            }
        }
    }

    // Held apart until the loop ends, because the parts are told by their name2 marker and may
    // come in either order.
    std::string unionPart1, unionPart2;
    for (const jet::QueryRow& r : query.rows) {
        switch (r.attribute) {
            case kParameter: {
                const int code = r.flag ? *r.flag : 0;
                const char* type = parameterType(code);
                if (!type) {
                    throw fail("parameter " + value(r.name1) + " has the unknown type code " +
                               std::to_string(code));
                }
                m.parameters.push_back({value(r.name1), type, r.extra ? *r.extra : 0});
                break;
            }
            case kRemoteDb:
                m.remotePath = r.name1;
                m.remoteType = r.expression;
                break;
            case kTable:
                // A union's table rows hold text, so m.tables stays empty for it. A row with
                // another name2 is ignored.
                if (m.kind == QueryKind::Union) {
                    if (r.name2 == "X7YZ_____1") {
                        unionPart1 = value(r.expression);
                    } else if (r.name2 == "X7YZ_____2") {
                        unionPart2 = value(r.expression);
                    }
                } else {
                    m.tables.push_back({value(r.name1), value(r.name2), value(r.expression)});
                }
                break;
            case kColumn:
                m.columns.push_back(
                    {value(r.expression), value(r.name1), value(r.name2), r.flag ? *r.flag : 0});
                break;
            case kJoin:
                // A join row without a flag counts as type 1, an inner join. The check after it
                // keeps the type within the values of JoinType, so 0 or 4 stops the reading.
                m.joins.push_back(
                    {value(r.name1), value(r.name2), value(r.expression), r.flag ? *r.flag : 1});
                if (m.joins.back().type < 1 || m.joins.back().type > 3) {
                    throw fail("a join between " + value(r.name1) + " and " + value(r.name2) +
                               " has the unknown type " + std::to_string(m.joins.back().type));
                }
                break;
            case kWhere:
                // If there are several such rows, the last one holds.
                m.where = r.expression;
                break;
            case kGroupBy:
                m.groupBy.push_back({value(r.expression), {}, {}, r.flag ? *r.flag : 0});
                break;
            case kHaving:
                m.having = r.expression;
                break;
            case kOrderBy: {
                // Only D or d sorts descending; an absent or different mark sorts ascending.
                const std::string dir = value(r.name1);
                m.orderBy.push_back({value(r.expression), dir == "D" || dir == "d"});
                break;
            }
            // Type and flags rows end here too, since the first pass has read them.
            default:
                break;
        }
    }
    if (m.kind == QueryKind::Union) {
        // Checked after the loop, when both rows have had their chance to appear. An empty text
        // counts as missing.
        if (unionPart1.empty() || unionPart2.empty()) {
            throw fail("it is a union query without the text of both its parts");
        }
        m.unionParts = {unionPart1, unionPart2};
    }
    return m;
}

}  // namespace velunder::access_sql
