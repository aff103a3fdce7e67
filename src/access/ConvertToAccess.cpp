// The entry point of the MySQL-to-Access direction for one database and one new file.

#include "access/DataAcSqlAbstract.h"

namespace velunder {

void TDataModAcSqlAbstract::ConvertToAccess(const std::string& databaseName,
                                            const std::string& fileName, bool structureOnly) {
    // The connection's own calls, not Connect/Disconnect: their errors are not caught here.
    TheSqlConnection.disconnect();
    TheSqlConnection.setDatabase(databaseName);
    TheSqlConnection.connect();
    if (!CreateAccessFile(fileName)) {
        return;
    }
    CopyDatabaseToAccess(databaseName, structureOnly);
}

void TDataModAcSqlAbstract::ConvertToAccessInFolder(const std::string& databaseName,
                                                    const std::string& folder, bool structureOnly) {
    // A server may hold a database of any name; its file name must not climb out of the folder
    // or into another one.
    if (databaseName.find_first_of("/\\") != std::string::npos ||
        databaseName.find("..") != std::string::npos) {
        Messages.show("The database \"" + databaseName +
                      "\" is not copied: a name holding \"/\", \"\\\" or \"..\" cannot be a file "
                      "name in the folder " +
                      folder);
        return;
    }
    ConvertToAccess(databaseName, folder + "/" + databaseName + ".mdb", structureOnly);
}

}  // namespace velunder
