// The CREATE TABLE statement of one Access table, added to the export's script.

#include <map>
#include <optional>
#include <set>

#include "adox/Connection.h"
#include "adox/JetSession.h"
#include "common/AsciiCase.h"
#include "mysql/Quote.h"
#include "to_mysql/AccessDefault.h"
#include "to_mysql/ColumnStorage.h"
#include "to_mysql/InvisibleKey.h"
#include "to_mysql/ToMySqlExport.h"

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

int widthOf(TextCharset c) {
    return c == TextCharset::Utf8mb4 ? 4 : c == TextCharset::Utf8mb3 ? 3 : 1;
}

// The columns and keys of a table as the statement writes them, and the changes that make it
// fit the server's limits. The rows are read only when a key is too long, once for every text
// column: the narrowest character set each column's values (and default) need.
TableFit fitOf(const adox::Table& table, const std::string& tableName, const std::string& tableType,
               adox::Connection& connection) {
    std::vector<FitColumn> columns;
    std::map<std::string, TextCharset> needed;  // by lowered name
    const adox::Columns& cs = table.GetColumns();
    for (int i = 0; i < cs.Count(); ++i) {
        const adox::ColumnPtr c = cs.Item(i);
        FitColumn f = fitColumnOf(*c);
        const adox::Variant& n = c->GetProperties().Item("Nullable").Value();
        const adox::Variant& a = c->GetProperties().Item("AutoIncrement").Value();
        f.nullable = !(!n.isEmpty() && (n.equals(adox::Variant(false)) ||
                                        (!a.isEmpty() && a.equals(adox::Variant(true)))));
        const MySqlDefault d =
            translateAccessDefault(c->GetProperties().Item("Default").Value(), c->Type());
        f.hasDefault = d.kind != MySqlDefault::Kind::None && d.kind != MySqlDefault::Kind::LeftOut;
        if (f.isText()) {
            needed[asciiLowerCase(f.name)] = d.kind == MySqlDefault::Kind::Value
                                                 ? narrowestCharset(d.text)
                                                 : TextCharset::Latin1;
        }
        columns.push_back(std::move(f));
    }
    std::vector<FitKey> keys;
    const adox::Indexes& is = table.GetIndexes();
    for (int j = 0; j < is.Count(); ++j) {
        const adox::IndexPtr x = is.Item(j);
        FitKey k{x->Name(), x->PrimaryKey(), x->Unique(), {}};
        for (int i = 0; i < x->Columns().Count(); ++i) {
            k.columns.push_back(x->Columns().Item(i)->Name());
        }
        keys.push_back(std::move(k));
    }

    bool scanned = false;
    auto holds = [&](const std::string& column, TextCharset charset) {
        if (!scanned) {
            scanned = true;
            adox::ForwardCursor rows = connection.session().rows(tableName);
            std::vector<std::optional<std::string>> at;  // lowered name of each stored column
            for (const auto& def : rows.Table().columns) {
                const std::string name = asciiLowerCase(def.name);
                at.push_back(needed.count(name) ? std::optional(name) : std::nullopt);
            }
            for (; !rows.Eof(); rows.MoveNext()) {
                const std::vector<jet::Value>& row = rows.Row();
                for (std::size_t i = 0; i < row.size() && i < at.size(); ++i) {
                    const auto* text = std::get_if<std::string>(&row[i]);
                    if (!at[i] || !text) {
                        continue;
                    }
                    TextCharset& n = needed[*at[i]];
                    if (n != TextCharset::Utf8mb4) {
                        const TextCharset v = narrowestCharset(*text);
                        n = widthOf(v) > widthOf(n) ? v : n;
                    }
                }
            }
        }
        auto it = needed.find(asciiLowerCase(column));
        return it != needed.end() && widthOf(it->second) <= widthOf(charset);
    };
    return fitTable(columns, keys, tableType, holds);
}

// MySQL takes an auto_increment column only as the first column of a key; Access numbers a
// counter with or without an index. A counter that leads no index of the table gets a plain key
// of its own (named as the column, made unique among the table's key names), and the script
// says so; the rows are the same.
std::vector<std::string> unindexedCounters(const adox::Table& table) {
    std::set<std::string> leading;  // lowered first column of each index
    const adox::Indexes& is = table.GetIndexes();
    for (int j = 0; j < is.Count(); ++j) {
        const adox::IndexPtr x = is.Item(j);
        if (x->Columns().Count() > 0) {
            leading.insert(asciiLowerCase(x->Columns().Item(0)->Name()));
        }
    }
    std::vector<std::string> counters;
    const adox::Columns& cs = table.GetColumns();
    for (int i = 0; i < cs.Count(); ++i) {
        const adox::ColumnPtr c = cs.Item(i);
        const adox::Variant& a = c->GetProperties().Item("AutoIncrement").Value();
        if (!a.isEmpty() && a.equals(adox::Variant(true)) &&
            !leading.contains(asciiLowerCase(c->Name()))) {
            counters.push_back(c->Name());
        }
    }
    return counters;
}

}  // namespace

std::vector<std::string> ToMySqlExport::keysForUnindexedCounters(const adox::Table& table,
                                                                 std::vector<std::string>& notes) {
    std::set<std::string> names;  // key names are compared without letter case
    const adox::Indexes& is = table.GetIndexes();
    for (int j = 0; j < is.Count(); ++j) {
        names.insert(asciiLowerCase(is.Item(j)->Name()));
    }
    std::vector<std::string> clauses;
    for (const std::string& column : unindexedCounters(table)) {
        std::string name = column;
        for (int n = 2; names.contains(asciiLowerCase(name)); ++n) {
            name = column + "_" + std::to_string(n);
        }
        names.insert(asciiLowerCase(name));
        clauses.push_back("KEY " + mysql::quoteIdentifier(name) + " (" +
                          mysql::quoteIdentifier(column) + ")");
        notes.push_back("counter column " + mysql::quoteIdentifier(column) +
                        " has no index in the file; MySQL numbers a column only when a "
                        "key starts with it, so the key " +
                        mysql::quoteIdentifier(name) + " is added");
    }
    return clauses;
}

bool ToMySqlExport::BuildCreateTableSql(const std::string& tableName,
                                        const std::string& tableType) {
    bool result = false;
    CreateTableText.clear();
    statementNotes_.clear();
    *fit_ = {};
    adox::TablePtr table = Catalog->GetTables().Item(tableName);
    CreateTableText += "CREATE TABLE " + mysql::quoteIdentifier(tableName) + "(\r\n";
    try {
        *fit_ = fitOf(*table, tableName, tableType, *Catalog->ActiveConnection());
        const adox::Columns& columns = table->GetColumns();
        const adox::Indexes& indexes = table->GetIndexes();
        std::vector<std::string> counterNotes;
        std::vector<std::string> counterKeys = keysForUnindexedCounters(*table, counterNotes);
        if (AddPrimaryKey && !hasPrimaryKey(*table)) {
            if (hasCounter(*table)) {
                counterNotes.push_back(
                    "no primary key in the file and a counter column, which "
                    "is the one column MySQL numbers: no key column is added");
            } else {
                const InvisibleKey key = invisibleKeyFor(*table);
                CreateTableText += "  " + key.definition + ",\r\n";
                counterKeys.push_back(key.key);
                counterNotes.push_back(key.note);
            }
        }
        int columnCount = columns.Count();
        for (int i = 0; i < columnCount; ++i) {
            AppendColumnDefinition(columns.Item(i));
            if (i < columns.Count() - 1) {
                CreateTableText += ",\r\n";
            } else {
                CreateTableText += indexes.Count() >= 1 || !counterKeys.empty() ? ",\r\n" : "\r\n";
            }
        }
        int indexCount = indexes.Count();
        for (int j = 0; j < indexCount; ++j) {
            AppendKeyClause(indexes.Item(j));
            CreateTableText += j < indexes.Count() - 1 || !counterKeys.empty() ? ",\r\n" : "\r\n";
        }
        for (std::size_t k = 0; k < counterKeys.size(); ++k) {
            CreateTableText += counterKeys[k] + (k + 1 < counterKeys.size() ? ",\r\n" : "\r\n");
        }
        statementNotes_.insert(statementNotes_.end(), counterNotes.begin(), counterNotes.end());
        // TYPE= is refused by every server since MySQL 5.5; ENGINE= is the same setting. The
        // character set is named here too: a database that already existed keeps its own.
        CreateTableText += ") ENGINE=" + tableType + " DEFAULT CHARSET=utf8mb4;";
        // What was changed to fit the server's limits comes first, then what the defaults lost.
        std::vector<std::string> notes = fit_->notes;
        notes.insert(notes.end(), statementNotes_.begin(), statementNotes_.end());
        std::string comments;
        for (const std::string& note : notes) {
            comments += commentLine("Table " + mysql::quoteIdentifier(tableName) + ", " + note);
        }
        std::string statement = CreateTableText;
        if (fit_->relaxInnoDbStrict) {
            statement = "SET SESSION innodb_strict_mode = OFF;\r\n" + statement +
                        "\r\nSET SESSION innodb_strict_mode = DEFAULT;";
        }
        SqlScript += comments + statement + "\r\n\r\n";
        for (const std::string& note : notes) {
            if (OnNotice) {
                OnNotice("Table " + mysql::quoteIdentifier(tableName) + ", " + note);
            }
        }
        result = true;
    } catch (const ServerLimitError& e) {
        refused_ = true;
        ShowError(e, " while creating fields for " + tableName);
    } catch (const std::exception& e) {
        ShowError(e, " while creating fields for " + tableName);
    }
    return result;
}

}  // namespace velunder
