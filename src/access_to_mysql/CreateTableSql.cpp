// The CREATE TABLE statement of one Access table, added to the export's script.

#include "converter/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

namespace {

// A remark as one script comment line: line breaks inside would end the comment early.
std::string commentLine(const std::string& text) {
    std::string line = "-- ";
    for (char c : text) {
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line + "\r\n";
}

}  // namespace

bool TDataModAcMySql::BuildCreateTableSql(const std::string& tableName,
                                          const std::string& tableType) {
    bool result = false;
    CreateTableText.clear();
    statementNotes_.clear();
    adox::TablePtr table = Catalog->GetTables().Item(tableName);
    CreateTableText += "CREATE TABLE " + mysql::quoteIdentifier(tableName) + "(\r\n";
    try {
        const adox::Columns& columns = table->GetColumns();
        const adox::Indexes& indexes = table->GetIndexes();
        int columnCount = columns.Count();
        for (int i = 0; i < columnCount; ++i) {
            AppendColumnDefinition(columns.Item(i));
            if (i < columns.Count() - 1) {
                CreateTableText += ",\r\n";
            } else {
                CreateTableText += indexes.Count() >= 1 ? ",\r\n" : "\r\n";
            }
        }
        int indexCount = indexes.Count();
        for (int j = 0; j < indexCount; ++j) {
            AppendKeyClause(indexes.Item(j));
            CreateTableText += j < indexes.Count() - 1 ? ",\r\n" : "\r\n";
        }
        // TYPE= is refused by every server since MySQL 5.5; ENGINE= is the same setting. The
        // character set is named here too: a database that already existed keeps its own.
        CreateTableText += ") ENGINE=" + tableType + " DEFAULT CHARSET=utf8mb4;";
        std::string notes;
        for (const std::string& note : statementNotes_) {
            notes += commentLine("Table " + mysql::quoteIdentifier(tableName) + ", " + note);
        }
        SqlScript += notes + CreateTableText + "\r\n\r\n";
        for (const std::string& note : statementNotes_) {
            if (OnNotice) {
                OnNotice("Table " + mysql::quoteIdentifier(tableName) + ", " + note);
            }
        }
        result = true;
    } catch (const std::exception& e) {
        ShowError(e, " while creating fields for " + tableName);
    }
    return result;
}

}  // namespace velunder
