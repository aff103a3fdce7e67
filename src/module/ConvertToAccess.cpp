// The entry point of the MySQL-to-Access direction for one database and one new file.

#include "module/DataAcSqlAbstract.h"

namespace velunder {

void TDataModAcSqlAbstract::ConvertToAccess(const std::string& databaseName,
                                            const std::string& fileName, bool structureOnly) {
    // The connection's own calls, not Connect/Disconnect: their errors are not caught here.
    TheSqlConnection.disconnect();
    TheSqlConnection.setDatabase(databaseName);
    TheSqlConnection.connect();
    file_.clearDropped();
    if (!CreateAccessFile(fileName)) {
        return;
    }
    try {
        CopyDatabaseToAccess(databaseName, structureOnly);
    } catch (...) {
        // The error goes on to the caller, but the file does not stay open in the module: the
        // next conversion, in either direction, starts from a closed file. The unfinished file
        // is dropped, so whatever had its name before keeps it.
        AbandonAccessFile();
        file_.reportDropped(fileName);
        throw;
    }
}

std::string TDataModAcSqlAbstract::FileInFolder(const std::string& databaseName,
                                                const std::string& folder) {
    // A server may hold a database of any name; its file name must not climb out of the folder
    // or into another one.
    if (databaseName.find_first_of("/\\") != std::string::npos ||
        databaseName.find("..") != std::string::npos) {
        Messages.show("The database \"" + databaseName +
                      "\" is not copied: a name holding \"/\", \"\\\" or \"..\" cannot be a file "
                      "name in the folder " +
                      folder);
        return {};
    }
    // Access 2007 and later name their files .accdb.
    return folder + "/" + databaseName + (EngineType >= 6 ? ".accdb" : ".mdb");
}

void TDataModAcSqlAbstract::ConvertToAccessInFolder(const std::string& databaseName,
                                                    const std::string& folder, bool structureOnly) {
    const std::string file = FileInFolder(databaseName, folder);
    if (!file.empty()) {
        ConvertToAccess(databaseName, file, structureOnly);
    }
}

}  // namespace velunder
