// The relationships of the Access file as foreign keys of the new database: ALTER TABLE
// statements after every CREATE TABLE (so the order of the tables does not matter), and, once
// the rows are in, the count of the rows each foreign key of the database finds no partner for.

#include <algorithm>
#include <set>

#include "adox/JetSession.h"
#include "common/AsciiCase.h"
#include "mysql/IdentifierRules.h"
#include "mysql/Quote.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

namespace {

std::string columnList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ", ") + mysql::quoteIdentifier(n);
    }
    return out;
}

// A script comment line: the text on one line, so nothing in a name can end the comment.
std::string commentLine(const std::string& text) {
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

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

// Constraint names are one namespace per database, whatever their letter case: a name MySQL
// refuses becomes a legal one that no other relationship of the file has.
class ConstraintNames {
  public:
    void take(const std::string& name) { taken_.insert(asciiLowerCase(name)); }

    // The name itself when MySQL takes it; else a legal one no name taken so far has.
    std::string legal(const std::string& name) {
        if (mysql::identifierProblem(name).empty()) {
            return name;
        }
        std::string candidate = mysql::legalIdentifier(name);
        for (int n = 2; taken_.count(asciiLowerCase(candidate)); ++n) {
            candidate = mysql::legalIdentifier(name, "_" + std::to_string(n));
        }
        taken_.insert(asciiLowerCase(candidate));
        return candidate;
    }

  private:
    std::set<std::string> taken_;
};

}  // namespace

void ToMySqlExport::appendForeignKeySql(const std::vector<std::string>& tables,
                                        const std::string& tableType) {
    const bool ignored = sameIgnoringAsciiCase(tableType, "MyISAM");
    std::vector<std::string> statements;  // in comments when the table type ignores them
    std::vector<std::string> notEnforced;
    std::vector<std::string> leftOut;
    std::vector<std::string> renamed;
    ConstraintNames names;
    for (const std::string& name : tables) {
        adox::TablePtr table = Catalog->GetTables().Item(name);
        const adox::Keys& keys = table->GetKeys();
        for (int k = 0; k < keys.Count(); ++k) {
            names.take(keys.Item(k)->Name());
        }
    }
    for (const std::string& name : tables) {
        adox::TablePtr table = Catalog->GetTables().Item(name);
        const adox::Keys& keys = table->GetKeys();
        for (int k = 0; k < keys.Count(); ++k) {
            const adox::Key& key = *keys.Item(k);
            const std::string quotedKey = mysql::quoteIdentifier(names.legal(key.Name()));
            auto exported = std::find_if(tables.begin(), tables.end(), [&](const std::string& t) {
                return sameIgnoringAsciiCase(t, key.RelatedTable());
            });
            if (exported == tables.end()) {
                leftOut.push_back(quotedKey + " (table " + mysql::quoteIdentifier(name) + " to " +
                                  mysql::quoteIdentifier(key.RelatedTable()) + ", " +
                                  (ADOConnection1->session().isLinkedTable(key.RelatedTable())
                                       ? "a linked table"
                                       : "not exported") +
                                  ")");
                continue;
            }
            if (const std::string why = mysql::identifierProblem(key.Name()); !why.empty()) {
                renamed.push_back(mysql::quoteIdentifier(mysql::printableName(key.Name())) +
                                  " (its name " + why + ") as " + quotedKey);
            }
            std::vector<std::string> columns;
            std::vector<std::string> related;
            for (int i = 0; i < key.Columns().Count(); ++i) {
                columns.push_back(key.Columns().Item(i)->Name());
                related.push_back(key.Columns().Item(i)->RelatedColumn());
            }
            std::string statement =
                "ALTER TABLE " + mysql::quoteIdentifier(name) + " ADD CONSTRAINT " + quotedKey +
                " FOREIGN KEY (" + columnList(columns) + ") REFERENCES " +
                mysql::quoteIdentifier(*exported) + " (" + columnList(related) + ") ON DELETE " +
                (key.DeleteRule() == adox::adRICascade   ? "CASCADE"
                 : key.DeleteRule() == adox::adRISetNull ? "SET NULL"
                                                         : "RESTRICT") +
                " ON UPDATE " + (key.UpdateRule() == adox::adRICascade ? "CASCADE" : "RESTRICT") +
                ";";
            if (!key.Enforced()) {
                // Access keeps it for its queries but lets any row in: no constraint here.
                notEnforced.push_back(quotedKey);
                statements.push_back(commentLine("Not enforced in the Access file: " + statement));
            } else {
                statements.push_back(ignored ? commentLine(statement) : statement + "\r\n");
            }
        }
    }
    if (!renamed.empty()) {
        notice("Relationships whose names MySQL refuses are named anew: " + joined(renamed) + ".");
    }
    if (statements.empty() && leftOut.empty()) {
        return;
    }
    SqlScript += commentLine("Relationships of the Access file as foreign keys.");
    for (const std::string& s : statements) {
        SqlScript += s;
    }
    for (const std::string& l : leftOut) {
        SqlScript += commentLine("Left out: relationship " + l);
    }
    SqlScript += "\r\n";
    const size_t enforced = statements.size() - notEnforced.size();
    if (ignored && enforced > 0) {
        notice("MyISAM tables ignore foreign keys: the " + std::to_string(enforced) +
               (enforced == 1 ? " relationship" : " relationships") +
               " of the Access file are written as comments in the script.");
    }
    if (!notEnforced.empty()) {
        notice(
            "Relationships the Access file does not enforce are written as comments, not as "
            "foreign keys: " +
            joined(notEnforced) + ".");
    }
    if (!leftOut.empty()) {
        notice("Relationships to tables that are not exported were left out: " + joined(leftOut) +
               ".");
    }
}

void ToMySqlExport::checkForeignKeys(const std::string& databaseName) {
    // The rows went in with the checks off, whatever their order; each foreign key the database
    // now has is checked here, the script's or the reviewer's alike. A row whose key columns
    // hold a null names nothing, as the server sees it.
    for (const TForeignKey& fk : GetForeignKeys(databaseName)) {
        if (fk.referencedSchema != databaseName) {
            continue;  // not made by this export
        }
        std::string notNull;
        std::string match;
        for (size_t i = 0; i < fk.columns.size(); ++i) {
            const std::string c = "c." + mysql::quoteIdentifier(fk.columns[i]);
            notNull += c + " IS NOT NULL AND ";
            match += std::string(i ? " AND " : "") + "p." +
                     mysql::quoteIdentifier(fk.referencedColumns[i]) + " = " + c;
        }
        OpenReadQuery("SELECT COUNT(*) FROM " + mysql::quoteIdentifier(fk.table) + " AS c WHERE " +
                      notNull + "NOT EXISTS (SELECT 1 FROM " +
                      mysql::quoteIdentifier(fk.referencedTable) + " AS p WHERE " + match + ")");
        const std::int64_t orphans = QryRead.field(0).asInteger();
        if (orphans > 0) {
            Messages.show("Foreign key " + mysql::quoteIdentifier(fk.name) + " of table " +
                          mysql::quoteIdentifier(fk.table) + ": " + std::to_string(orphans) +
                          (orphans == 1 ? " row names" : " rows name") + " no row of table " +
                          mysql::quoteIdentifier(fk.referencedTable) + ".");
        }
    }
}

}  // namespace velunder
