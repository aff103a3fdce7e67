// The Access-to-MySQL direction: open the file, export it, close it.

#include "access/DataAcSqlAbstract.h"

namespace velunder {

void TDataModAcSqlAbstract::ConvertToServer(const std::string& newDatabaseName,
                                            const std::string& fileName,
                                            const std::string& tableType, bool structureOnly) {
    if (!OpenAccessFile(fileName, false)) {
        return;
    }
    ExportAccessToServer(newDatabaseName, tableType, structureOnly);
    CloseAccessFile();
}

}  // namespace velunder
