// One Access index as a MySQL key clause: primary, unique or plain, with its columns.

#include "mysql/Quote.h"
#include "to_mysql/TableFit.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

void ToMySqlExport::AppendKeyClause(const adox::IndexPtr& index) {
    // Built apart and appended whole, so a failing read leaves no half clause behind.
    std::string clause;
    if (index->PrimaryKey()) {
        clause = "PRIMARY KEY (";
    } else if (index->Unique()) {
        clause = "UNIQUE KEY " + mysql::quoteIdentifier(index->Name()) + " (";
    } else {
        clause = "KEY " + mysql::quoteIdentifier(index->Name()) + " (";
    }
    const adox::IndexColumns& columns = index->Columns();
    // A plain key too long for the table type indexes the first characters of its longest columns.
    const auto prefixes = fit_->prefixes.find(index->Name());
    int count = columns.Count();
    for (int i = 0; i < count; ++i) {
        const std::string name = columns.Item(i)->Name();
        clause += mysql::quoteIdentifier(name);
        if (prefixes != fit_->prefixes.end()) {
            if (auto p = prefixes->second.find(name); p != prefixes->second.end()) {
                clause += "(" + std::to_string(p->second) + ")";
            }
        }
        if (i < columns.Count() - 1) {
            clause += ", ";
        }
    }
    clause += ")";
    CreateTableText += clause;
}

}  // namespace velunder
