// The file's saved queries as CREATE VIEW statements at the end of the script.

#include "access_sql/MySqlViews.h"
#include "adox/ChildTables.h"
#include "adox/JetSession.h"
#include "mysql/IdentifierRules.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

namespace {

// What a column holds, for the parts of a view's translation that depend on it.
access_sql::ValueKind valueKind(const jet::ColumnDef& c) {
    using access_sql::ValueKind;
    switch (c.type) {
        case jet::ColumnType::Text:
        case jet::ColumnType::Memo:
            return ValueKind::Text;
        case jet::ColumnType::Byte:
        case jet::ColumnType::Integer:
        case jet::ColumnType::Long:
        case jet::ColumnType::BigInt:
            return ValueKind::Integer;
        case jet::ColumnType::Single:
        case jet::ColumnType::Double:
            return ValueKind::Float;
        case jet::ColumnType::Currency:
        case jet::ColumnType::Numeric:
            return ValueKind::Money;
        case jet::ColumnType::DateTime:
            return ValueKind::DateTime;
        case jet::ColumnType::Boolean:
            return ValueKind::YesNo;
        default:
            return ValueKind::Unknown;
    }
}

// A script comment line: the text on one line, so nothing in a name can end the comment.
std::string comment(const std::string& text) {
    std::string line = "-- ";
    for (char c : text) {
        if (c == '\0') {
            line += "\\0";  // a NUL would end the script's text for some readers
        } else {
            line += (c == '\r' || c == '\n') ? ' ' : c;
        }
    }
    return line + "\r\n";
}

}  // namespace

std::vector<std::string> ToMySqlExport::appendViewSql(const std::vector<std::string>& tables) {
    adox::JetSession& session = ADOConnection1->session();
    std::vector<access_sql::SourceColumns> sources;
    for (const std::string& name : tables) {
        access_sql::SourceColumns s{name, {}, {}};
        const jet::TableDef def = session.tableDef(name);
        for (const jet::ColumnDef& c : def.columns) {
            if (c.isComplex() && !adox::keepsComplexIds(def)) {
                continue;  // its values are in a table of their own: not a column of this one
            }
            s.columns.push_back(c.name);
            s.kinds.push_back(c.knownType() ? valueKind(c) : access_sql::ValueKind::Unknown);
        }
        sources.push_back(std::move(s));
    }
    access_sql::ViewPlan plan = access_sql::planViews(session.savedQueries(), sources);

    SqlScript += "\r\n" + comment("Saved queries as views, each after the views it reads.");
    for (const access_sql::PlannedView& v : plan.views) {
        SqlScript += v.createView + "\r\n\r\n";
    }
    std::vector<std::string> leftOut;
    for (const access_sql::PlannedView& v : plan.leftOut) {
        std::string why;
        for (const std::string& p : v.problems) {
            why += (why.empty() ? "" : ", ") + p;
        }
        SqlScript += comment("Not created as a view: " + v.name + ": " + why);
        leftOut.push_back(mysql::printableName(v.name) + ": " + why);
    }
    return leftOut;
}

}  // namespace velunder
