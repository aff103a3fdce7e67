/*
 * Finds out whether a table lacks a primary key, words the clauses of a key column that can be
 * added to it, and decides whether the server's settings rule the export out. The functions keep
 * no state and change neither table nor server. invisibleKeyFor does not test for an existing key
 * or counter, so its caller has to ask hasPrimaryKey and hasCounter first.
 */
#include "to_mysql/InvisibleKey.h"

#include <cctype>
#include <set>

#include "mysql/ClusterInfo.h"
#include "mysql/Quote.h"

namespace velunder {

namespace {

// Column names are compared without letter case by the server.
std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        // tolower is undefined for a negative char, which a byte of a non-ASCII name can be, hence
        // the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string nameList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

constexpr const char* kKeyColumn = "velunder_row_id";

}  // namespace

bool hasPrimaryKey(const adox::Table& table) {
    const adox::Indexes& is = table.GetIndexes();
    for (int j = 0; j < is.Count(); ++j) {
        if (is.Item(j)->PrimaryKey()) {
            return true;
        }
    }
    return false;
}

bool hasCounter(const adox::Table& table) {
    const adox::Columns& cs = table.GetColumns();
    for (int i = 0; i < cs.Count(); ++i) {
        // An empty property value counts as no counter.
        const adox::Variant& a = cs.Item(i)->GetProperties().Item("AutoIncrement").Value();
        if (!a.isEmpty() && a.equals(adox::Variant(true))) {
            return true;
        }
    }
    return false;
}

InvisibleKey invisibleKeyFor(const adox::Table& table) {
    std::set<std::string> taken;
    const adox::Columns& cs = table.GetColumns();
    for (int i = 0; i < cs.Count(); ++i) {
        taken.insert(lowered(cs.Item(i)->Name()));
    }
    std::string name = kKeyColumn;
    // With columns Velunder_Row_ID and velunder_row_id_2, the plain name and _2 are both taken, so
    // n = 3 gives velunder_row_id_3. The loop ends because the table has finitely many names.
    for (int n = 2; taken.contains(lowered(name)); ++n) {
        name = std::string(kKeyColumn) + "_" + std::to_string(n);
    }
    const std::string quoted = mysql::quoteIdentifier(name);
    return {name, quoted + " BIGINT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE",
            "PRIMARY KEY (" + quoted + ")",
            "no primary key in the file; the invisible key column " + quoted +
                " is added, numbered by the server, which SELECT * does not show"};
}

std::string serverRefusal(const mysql::ClusterInfo& server, const std::string& tableType,
                          const std::vector<std::string>& withoutKey,
                          const std::vector<std::string>& countersWithoutKey, bool addKeys) {
    // Comes first because added keys would not help here: the table type alone decides.
    if (server.galera && lowered(tableType) != "innodb") {
        return "The server is a node of " + server.describe() +
               ", which replicates InnoDB tables only: " + tableType +
               " tables would keep their rows on this node alone. Choose the table type InnoDB; "
               "nothing was created.";
    }
    if (server.requiresPrimaryKey && !addKeys && !withoutKey.empty()) {
        return "The server demands a primary key in every table, and " +
               std::string(withoutKey.size() == 1 ? "this table has" : "these tables have") +
               " none: " + nameList(withoutKey) +
               ". Give them one in Access, or have an invisible key column added "
               "(--add-primary-key); nothing was created.";
    }
    // Tables with counters are also in withoutKey, so without addKeys the test above has already
    // returned. With addKeys, tables a and b lacking keys and only b having a counter, the message
    // names b alone.
    if (server.requiresPrimaryKey && !countersWithoutKey.empty()) {
        return "The server demands a primary key in every table, and " +
               nameList(countersWithoutKey) +
               " can be given no key column, as each has a counter column but no primary key "
               "and MySQL numbers one column per table. Give them a primary key in Access; "
               "nothing was created.";
    }
    return {};
}

}  // namespace velunder
