// Creating and opening the Access file and its catalogue, the connection used for row copy,
// and closing the file.

#include "session/AccessFile.h"

#include <filesystem>

#include "adox/AdoError.h"
#include "adox/ConnectionString.h"
#include "adox/DatabasePassword.h"
#include "adox/JetSession.h"
#include "common/Exception.h"

namespace velunder {

AccessFile::AccessFile(MessageSink& messages)
    : connection(std::make_shared<adox::Connection>()), messages_(messages) {
    table.SetConnection(connection);
}

AccessFile::~AccessFile() {
    try {
        table.Close();
        catalog.reset();
        connection->Close();
    } catch (...) {
    }
}

bool AccessFile::open(const std::string& fileName, bool create) {
    bool result = false;
    try {
        catalog = std::make_shared<adox::Catalog>();
        connectionString =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + adox::quoteConnectionValue(fileName);
        if (create) {
            connectionString += ";Jet OLEDB:Engine Type=" + std::to_string(engineType);
        }
        if (!password.empty()) {
            connectionString +=
                ";Jet OLEDB:Database Password=" + adox::quoteConnectionValue(password);
        }
        if (create) {
            // An old file of that name is not deleted first: the new one is written under a
            // temporary name through the whole conversion, structures and rows, on the one
            // connection that the catalogue and the row copy share, and replaces it only when
            // finish() finds it complete. Only a regular, writable file is replaced (a folder, a
            // device or a read-only file is refused here).
            if (connection->Connected()) {
                throw adox::AdoError("Operation is not allowed when the object is open.");
            }
            newFileDropped_ = false;
            newFileName_ = fileName;
            connection->createDatabase(connectionString, true);
            catalog->SetActiveConnection(connection);
        } else {
            if (!password.empty()) {
                connectionString +=
                    ";Jet OLEDB:Database Password=" + adox::quoteConnectionValue(password);
            }
            connection->SetConnectionString(connectionString);
            connection->Open();
            catalog->SetActiveConnection(connection);
        }
        result = true;
    } catch (const std::exception& e) {
        showError(e);
    }
    return result;
}

bool AccessFile::reopenExisting() {
    try {
        connection->Discard();
        connection->SetConnectionString(connectionString);
        connection->Open();
        catalog->SetActiveConnection(connection);
        return true;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

bool AccessFile::passwordNeeded(const std::string& fileName) const {
    return adox::checkDatabasePassword(fileName, password) == adox::DatabasePasswordCheck::Wrong;
}

bool AccessFile::connectToServer(const std::string& userName, const std::string& userPassword) {
    try {
        if (connectionString.empty()) {
            throw adox::AdoError("Provider cannot be found. It may not be properly installed.");
        }
        // A new file is still open on the connection that made it: its rows go in there.
        if (connection->Connected() && connection->session().writing() &&
            connection->ConnectionString() == connectionString) {
            return true;
        }
        connection->SetConnectionString(connectionString);
        connection->Open(userName, userPassword);
        return true;
    } catch (const std::exception& e) {
        showError(e, " While ConnectToServer.");
        return false;
    }
}

void AccessFile::close() {
    catalog.reset();
    table.Close();
    connection->Close();
}

bool AccessFile::finish(bool complete) {
    bool made = false;
    if (complete) {
        try {
            connection->Close();
            made = true;
        } catch (const std::exception& e) {
            showError(e, " while closing the Access file");
        }
    }
    connection->Discard();
    if (!made) {
        newFileDropped_ = true;
        messages_.show(notReplacedText(newFileName_));
    }
    return made;
}

void AccessFile::abandon() noexcept {
    try {
        table.Close();
    } catch (...) {
    }
    try {
        catalog.reset();
    } catch (...) {
    }
    // A new file that was not finished never takes its name.
    connection->Discard();
}

void AccessFile::reportDropped(const std::string& fileName) {
    newFileDropped_ = true;
    messages_.show(notReplacedText(fileName));
}

void AccessFile::showError(const std::exception& e, const std::string& suffix) {
    messages_.show(errorText(e) + suffix);
}

std::string AccessFile::notReplacedText(const std::string& file) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        return "The copy into \"" + file +
               "\" did not finish, so nothing was replaced: the file of that name is left as it "
               "was.";
    }
    return "The copy into \"" + file + "\" did not finish, so no file was made.";
}

}  // namespace velunder
