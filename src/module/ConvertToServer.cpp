// The Access-to-MySQL direction: open the file, export it, close it.

#include "module/DataAcSqlAbstract.h"

namespace velunder {

void TDataModAcSqlAbstract::ConvertToServer(const std::string& newDatabaseName,
                                            const std::string& fileName,
                                            const std::string& tableType, bool structureOnly) {
    if (!OpenAccessFile(fileName, false)) {
        return;
    }
    try {
        ExportAccessToServer(newDatabaseName, tableType, structureOnly);
    } catch (...) {
        // An error the export lets through (a statement the server refused, a failed reconnect)
        // goes on to the caller; the file is closed all the same, so that the next conversion,
        // in either direction, finds the module as it was before this one.
        AbandonAccessFile();
        throw;
    }
    CloseAccessFile();
}

}  // namespace velunder
