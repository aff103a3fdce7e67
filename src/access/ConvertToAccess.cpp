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
    try {
        CopyDatabaseToAccess(databaseName, structureOnly);
    } catch (...) {
        // The error goes on to the caller, but the file does not stay open in the module: the
        // next conversion, in either direction, starts from a closed file.
        AbandonAccessFile();
        throw;
    }
}

}  // namespace velunder
