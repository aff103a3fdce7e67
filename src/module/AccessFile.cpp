// Creating and opening the Access file and its catalogue, the connection used for row copy,
// and closing the file.

#include <filesystem>

#include "adox/AdoError.h"
#include "adox/ConnectionString.h"
#include "adox/DatabasePassword.h"
#include "adox/JetSession.h"
#include "module/DataAcSqlAbstract.h"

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
            // An old file of that name is not deleted first: the new one is written under a
            // temporary name through the whole conversion, structures and rows, on the one
            // connection that the catalogue and the row copy share, and replaces it only when
            // FinishAccessFile finds it complete. Only a regular, writable file is replaced (a
            // folder, a device or a read-only file is refused here).
            if (ADOConnection1->Connected()) {
                throw adox::AdoError("Operation is not allowed when the object is open.");
            }
            newFileDropped_ = false;
            newFileName_ = fileName;
            ADOConnection1->createDatabase(AccessConnectionString, true);
            Catalog->SetActiveConnection(ADOConnection1);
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
        // A new file is still open on the connection that made it: its rows go in there.
        if (ADOConnection1->Connected() && ADOConnection1->session().writing() &&
            ADOConnection1->ConnectionString() == AccessConnectionString) {
            return true;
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

bool TDataModAcSqlAbstract::FinishAccessFile(bool complete) {
    bool made = false;
    if (complete) {
        try {
            ADOConnection1->Close();
            made = true;
        } catch (const std::exception& e) {
            ShowError(e, " while closing the Access file");
        }
    }
    ADOConnection1->Discard();
    if (!made) {
        newFileDropped_ = true;
        Messages.show(notReplacedText(newFileName_));
    }
    return made;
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
    // A new file that was not finished never takes its name.
    ADOConnection1->Discard();
}

std::string TDataModAcSqlAbstract::notReplacedText(const std::string& file) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        return "The copy into \"" + file +
               "\" did not finish, so nothing was replaced: the file of that name is left as it "
               "was.";
    }
    return "The copy into \"" + file + "\" did not finish, so no file was made.";
}

}  // namespace velunder
