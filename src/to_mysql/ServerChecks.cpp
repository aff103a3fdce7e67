// What the connected server refuses of an export, found before anything is created.

#include "adox/Connection.h"
#include "adox/JetSession.h"
#include "mysql/ClusterInfo.h"
#include "mysql/Quote.h"
#include "to_mysql/InvisibleKey.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

bool ToMySqlExport::serverAccepts(const std::vector<std::string>& tables,
                                  const std::string& tableType) {
    // A script written without a server (to be run elsewhere) is checked by whoever runs it.
    if (!TheSqlConnection.connected()) {
        return true;
    }
    std::vector<std::string> withoutKey;
    std::vector<std::string> countersWithoutKey;
    for (const std::string& name : tables) {
        const adox::TablePtr table = Catalog->GetTables().Item(name);
        if (!hasPrimaryKey(*table)) {
            withoutKey.push_back(mysql::quoteIdentifier(name));
            if (hasCounter(*table)) {
                countersWithoutKey.push_back(mysql::quoteIdentifier(name));
            }
        }
        // The table an attachment or multi-value column becomes has no primary key either.
        for (const jet::ColumnDef& c : ADOConnection1->session().tableDef(name).columns) {
            if (c.isComplex()) {
                withoutKey.push_back("the table of column " + mysql::quoteIdentifier(c.name) +
                                     " of " + mysql::quoteIdentifier(name));
            }
        }
    }
    // Read now, not at connect: the window's connection may be older than the server's setting.
    const mysql::ClusterInfo server = mysql::readClusterInfo(TheSqlConnection);
    if (server.requiresPrimaryKey && !AddPrimaryKey && !withoutKey.empty() &&
        OnMissingPrimaryKeys && OnMissingPrimaryKeys(withoutKey)) {
        AddPrimaryKey = true;
    }
    const std::string refusal =
        serverRefusal(server, tableType, withoutKey, countersWithoutKey, AddPrimaryKey);
    if (refusal.empty()) {
        return true;
    }
    Messages.show(refusal);
    return false;
}

}  // namespace velunder
