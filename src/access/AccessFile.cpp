// Creating and opening the Access file and its catalogue, the connection used for row copy,
// and closing the file.

#include "access/DataAcSqlAbstract.h"
#include "adox/AdoError.h"
#include "adox/ConnectionString.h"
#include "adox/DatabasePassword.h"

namespace velunder {

bool TDataModAcSqlAbstract::CreateAccessFile(const std::string& fileName) {
    return OpenAccessFile(fileName, true);
}

bool TDataModAcSqlAbstract::OpenAccessFile(const std::string& fileName, bool create) {
    bool result = false;
    try {
        Catalog = std::make_shared<adox::Catalog>();
        AccessConnectionString =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + adox::quoteConnectionValue(fileName);
        if (create) {
            AccessConnectionString += ";Jet OLEDB:Engine Type=" + std::to_string(EngineType);
        }
        if (!AccessPassword.empty()) {
            AccessConnectionString +=
                ";Jet OLEDB:Database Password=" + adox::quoteConnectionValue(AccessPassword);
        }
        if (create) {
            // An old file of that name is not deleted first: the new one replaces it when it is
            // finished, and only a regular, writable file is replaced (a folder, a device or a
            // read-only file is refused by Create).
            Catalog->Create(AccessConnectionString, true);
        } else {
            if (!AccessPassword.empty()) {
                AccessConnectionString +=
                    ";Jet OLEDB:Database Password=" + adox::quoteConnectionValue(AccessPassword);
            }
            ADOConnection1->SetConnectionString(AccessConnectionString);
            ADOConnection1->Open();
            Catalog->SetActiveConnection(ADOConnection1);
        }
        result = true;
    } catch (const std::exception& e) {
        ShowError(e);
    }
    return result;
}

bool TDataModAcSqlAbstract::AccessPasswordNeeded(const std::string& fileName) const {
    return adox::checkDatabasePassword(fileName, AccessPassword) ==
           adox::DatabasePasswordCheck::Wrong;
}

bool TDataModAcSqlAbstract::ConnectToServer(const std::string& userName,
                                            const std::string& password) {
    try {
        if (AccessConnectionString.empty()) {
            throw adox::AdoError("Provider cannot be found. It may not be properly installed.");
        }
        ADOConnection1->SetConnectionString(AccessConnectionString);
        ADOConnection1->Open(userName, password);
        return true;
    } catch (const std::exception& e) {
        ShowError(e, " While ConnectToServer.");
        return false;
    }
}

void TDataModAcSqlAbstract::CloseAccessFile() {
    Catalog.reset();
    AdoTable.Close();
    ADOConnection1->Close();
}

void TDataModAcSqlAbstract::AbandonAccessFile() noexcept {
    try {
        AdoTable.Close();
    } catch (...) {
    }
    try {
        Catalog.reset();
    } catch (...) {
    }
    try {
        ADOConnection1->Close();
    } catch (...) {
    }
}

}  // namespace velunder
