// The foreign keys of the MySQL database as relationships of the new Access file. They are
// declared once every table is built; the file decides at its end, from the copied rows, whether
// each can be enforced.

#include <algorithm>

#include "adox/Key.h"
#include "mysql/Quote.h"
#include "to_access/ToAccessCopy.h"

namespace velunder {

namespace {

// What Jet does to a row whose referenced row goes, or -1 when it has nothing like the rule.
int jetRule(const std::string& rule, bool onDelete) {
    if (rule == "CASCADE") {
        return adox::adRICascade;
    }
    if (rule == "SET NULL" && onDelete) {
        return adox::adRISetNull;
    }
    if (rule == "RESTRICT" || rule == "NO ACTION" || rule.empty()) {
        return adox::adRINone;
    }
    return -1;
}

}  // namespace

std::string ToAccessCopy::relationshipRefusal(const TForeignKey& fk,
                                              const std::string& databaseName,
                                              const TNameList& tables) const {
    if (fk.referencedSchema != databaseName) {
        return "it names table " + mysql::quoteIdentifier(fk.referencedSchema) + "." +
               mysql::quoteIdentifier(fk.referencedTable) + " of another database";
    }
    if (std::find(tables.begin(), tables.end(), fk.referencedTable) == tables.end()) {
        return "table " + mysql::quoteIdentifier(fk.referencedTable) + " is not copied";
    }
    const int onUpdate = jetRule(fk.updateRule, false);
    const int onDelete = jetRule(fk.deleteRule, true);
    if (onUpdate < 0 || onDelete < 0) {
        return "Access has nothing like ON " +
               (onUpdate < 0 ? "UPDATE " + fk.updateRule : "DELETE " + fk.deleteRule);
    }
    return {};
}

void ToAccessCopy::buildAccessRelationships(const std::string& databaseName,
                                            const TNameList& tables) {
    for (const TForeignKey& fk : server_.foreignKeys(databaseName)) {
        const std::string what = "Foreign key " + mysql::quoteIdentifier(fk.name) + " of table " +
                                 mysql::quoteIdentifier(fk.table);
        auto leftOut = [&](const std::string& why) {
            notice(what + " was left out of the Access file: " + why + ".");
        };
        if (const std::string why = relationshipRefusal(fk, databaseName, tables); !why.empty()) {
            leftOut(why);
            continue;
        }
        const int onUpdate = jetRule(fk.updateRule, false);
        const int onDelete = jetRule(fk.deleteRule, true);
        try {
            auto key = std::make_shared<adox::Key>();
            key->SetName(fk.name);
            key->SetType(adox::adKeyForeign);
            key->SetRelatedTable(fk.referencedTable);
            for (size_t i = 0; i < fk.columns.size(); ++i) {
                key->Columns().Append(fk.columns[i]);
                key->Columns().Item(static_cast<int>(i))->SetRelatedColumn(fk.referencedColumns[i]);
            }
            key->SetUpdateRule(onUpdate);
            key->SetDeleteRule(onDelete);
            file_.catalog->GetTables().Item(fk.table)->GetKeys().Append(key);
        } catch (const std::exception& e) {
            leftOut(e.what());
        }
    }
}

}  // namespace velunder
