// Access relates columns of one type only, where MySQL lets a smallint name an auto_increment
// key that becomes a Long Integer AutoNumber. A referencing column therefore takes the Access
// type of the column it names, when that type holds every value of its own MySQL type, so the
// relationship holds. A column naming keys of different types cannot take them all: it keeps its
// own type, and the relationship that still differs is refused by the file with its reason.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "adox/DataType.h"
#include "mysql/Quote.h"
#include "to_access/ColumnPlan.h"
#include "to_access/ToAccessCopy.h"
#include "to_access/TypeDef.h"

namespace velunder {

using namespace adox;

namespace {

struct Range {
    int64_t low = 0, high = 0;
};

// The values a MySQL integer type (or bit, or year) holds; nothing for other types.
std::optional<Range> mysqlRange(const std::string& typeText) {
    const bool u = typeText.find("unsigned") != std::string::npos;
    switch (GetMySqlType(typeText)) {
        case TMySqlType::Tinyint:
            return u ? Range{0, 255} : Range{-128, 127};
        case TMySqlType::Smallint:
            return u ? Range{0, 65535} : Range{-32768, 32767};
        case TMySqlType::Mediumint:
            return u ? Range{0, 16777215} : Range{-8388608, 8388607};
        case TMySqlType::Int:
            return u ? Range{0, 4294967295} : Range{INT32_MIN, INT32_MAX};
        case TMySqlType::Bigint:
            return u ? std::nullopt : std::optional<Range>(Range{INT64_MIN, INT64_MAX});
        case TMySqlType::Year:
            return Range{0, 2155};
        default:
            break;
    }
    if (typeText.starts_with("bit(")) {
        const int bits = std::atoi(typeText.c_str() + 4);
        if (bits >= 1 && bits <= 63) {
            return Range{0, (int64_t{1} << bits) - 1};
        }
    }
    return std::nullopt;
}

// The values an Access integer type holds; nothing for the other types.
std::optional<Range> accessRange(int adoType) {
    switch (adoType) {
        case adUnsignedTinyInt:
            return Range{0, 255};
        case adSmallInt:
            return Range{INT16_MIN, INT16_MAX};
        case adInteger:
            return Range{INT32_MIN, INT32_MAX};
        case adBigInt:
            return Range{INT64_MIN, INT64_MAX};
        default:
            return std::nullopt;
    }
}

struct KeyColumn {
    std::string typeText;
    ColumnPlan plan;
    bool planned = false;  // false for a type the conversion refuses
};

}  // namespace

std::string ToAccessCopy::planRelatedTypes(const std::string& databaseName,
                                           const TNameList& tables) {
    relatedTypes_.clear();
    std::vector<TForeignKey> keys;
    for (TForeignKey& fk : server_.foreignKeys(databaseName)) {
        if (relationshipRefusal(fk, databaseName, tables).empty() &&
            std::find(tables.begin(), tables.end(), fk.table) != tables.end()) {
            keys.push_back(std::move(fk));
        }
    }
    if (keys.empty()) {
        return {};
    }

    using Name = std::pair<std::string, std::string>;
    std::map<Name, KeyColumn> columns;
    for (const TForeignKey& fk : keys) {
        for (size_t i = 0; i < fk.columns.size(); ++i) {
            columns[{fk.table, fk.columns[i]}];
            columns[{fk.referencedTable, fk.referencedColumns[i]}];
        }
    }
    server_.openReadQuery(
        "SELECT TABLE_NAME AS tab, COLUMN_NAME AS col, COLUMN_TYPE AS type, EXTRA AS extra, "
        "IS_NULLABLE AS nullable FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        mysql::quoteString(databaseName));
    for (server_.catalog.first(); !server_.catalog.eof(); server_.catalog.next()) {
        auto at = columns.find({server_.catalog.fieldByName("tab").asText(),
                                server_.catalog.fieldByName("col").asText()});
        if (at == columns.end()) {
            continue;
        }
        ServerColumnDesc desc;
        desc.typeText = server_.catalog.fieldByName("type").asText();
        desc.extra = server_.catalog.fieldByName("extra").asText();
        desc.nullable = IsNullable(server_.catalog.fieldByName("nullable").asText());
        at->second.typeText = desc.typeText;
        try {
            at->second.plan = planColumn(desc, {options_.engineType, options_.convertAllTypes});
            at->second.planned = true;
        } catch (const std::exception&) {
            // refused when its table is built, with the reason
        }
    }

    // The integer type a column gets, 0 for any other kind of column.
    auto typeOf = [&](const Name& name) {
        const KeyColumn& c = columns[name];
        if (!c.planned || (c.plan.builder != ColumnPlan::Builder::Integer &&
                           c.plan.builder != ColumnPlan::Builder::Counter)) {
            return 0;
        }
        auto related = relatedTypes_.find(name);
        return related != relatedTypes_.end() ? related->second : c.plan.adoType;
    };
    // A widened column may be the key another column names: go on until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<Name, std::set<int>> wanted;
        for (const TForeignKey& fk : keys) {
            for (size_t i = 0; i < fk.columns.size(); ++i) {
                wanted[{fk.table, fk.columns[i]}].insert(
                    typeOf({fk.referencedTable, fk.referencedColumns[i]}));
            }
        }
        for (const auto& [name, types] : wanted) {
            const KeyColumn& c = columns[name];
            const int own = typeOf(name);
            const int target = *types.begin();
            if (types.size() != 1 || own == 0 || target == own ||
                c.plan.builder != ColumnPlan::Builder::Integer) {
                continue;
            }
            const auto from = mysqlRange(c.typeText);
            const auto to = accessRange(target);
            if (from && to && to->low <= from->low && from->high <= to->high) {
                relatedTypes_[name] = target;
                changed = true;
            }
        }
    }

    if (relatedTypes_.empty()) {
        return {};
    }
    std::string list;
    for (const auto& [name, type] : relatedTypes_) {
        list += (list.empty() ? "" : ", ") + mysql::quoteIdentifier(name.first) + "." +
                mysql::quoteIdentifier(name.second) + " (" +
                accessTypeName(columns[name].plan.adoType) + " to " + accessTypeName(type) + ")";
    }
    return "Columns that took the Access type of the column they refer to, so that their "
           "relationships hold: " +
           list + ".";
}

}  // namespace velunder
