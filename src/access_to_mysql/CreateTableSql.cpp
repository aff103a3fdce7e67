// The CREATE TABLE statement of one Access table, added to the export's script.

#include <cctype>
#include <map>
#include <optional>

#include "access_to_mysql/AccessDefault.h"
#include "access_to_mysql/ColumnStorage.h"
#include "adox/Connection.h"
#include "adox/JetSession.h"
#include "mysql/Quote.h"
#include "mysql_dialect/DataAccMySql.h"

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

std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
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
            needed[lowered(f.name)] = d.kind == MySqlDefault::Kind::Value ? narrowestCharset(d.text)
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
                const std::string name = lowered(def.name);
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
        auto it = needed.find(lowered(column));
        return it != needed.end() && widthOf(it->second) <= widthOf(charset);
    };
    return fitTable(columns, keys, tableType, holds);
}

}  // namespace

bool TDataModAcMySql::BuildCreateTableSql(const std::string& tableName,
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
