// One Access index as a MySQL key clause: primary, unique or plain, with its columns.

#include "converter/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

void TDataModAcMySql::AppendKeyClause(const adox::IndexPtr& index) {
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
    int count = columns.Count();
    for (int i = 0; i < count; ++i) {
        clause += mysql::quoteIdentifier(columns.Item(i)->Name());
        if (i < columns.Count() - 1) {
            clause += ", ";
        }
    }
    clause += ")";
    CreateTableText += clause;
}

}  // namespace velunder
