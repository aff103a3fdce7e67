/*
 * Holds one server connection and runs both queries and the script processor on it. Settings are
 * stored in that connection first, and Connect then opens it with them; statements and scripts go
 * through a ServerSession made for each call. Connect turns an exception into a false result and a
 * text for OnError, while the other calls let theirs reach the caller.
 */
#include "module/DataAbstract.h"

#include "common/Exception.h"
#include "mysql/MySqlError.h"

namespace velunder {

TDataModAbstract::TDataModAbstract(MessageSink& messages)
    : SqlTable(TheSqlConnection),
      QryRead(TheSqlConnection),
      TheSQLProcessor(TheSqlConnection),
      Messages(messages) {}

TDataModAbstract::~TDataModAbstract() = default;

bool TDataModAbstract::Connect() {
    // A failure that is not a MySqlError leaves this at 0, so only the return value tells success
    // from failure.
    ConnectError = 0;
    try {
        TheSqlConnection.connect();
        return true;
    } catch (const mysql::MySqlError& e) {
        ConnectError = e.errorNumber();
        ReportError(errorText(e));
        return false;
    } catch (const std::exception& e) {
        ReportError(errorText(e));
        return false;
    }
}

void TDataModAbstract::Disconnect() {
    TheSqlConnection.disconnect();
}

bool TDataModAbstract::TryConnect() {
    return Connect();
}

void TDataModAbstract::SetHostName(const std::string& hostName) {
    TheSqlConnection.setHostName(hostName);
}

void TDataModAbstract::SetUserName(const std::string& userName) {
    TheSqlConnection.setUser(userName);
}

void TDataModAbstract::SetPassword(const std::string& password) {
    TheSqlConnection.setPassword(password);
}

void TDataModAbstract::SetPort(int port) {
    TheSqlConnection.setPort(port);
}

void TDataModAbstract::SetDatabaseName(const std::string& databaseName) {
    TheSqlConnection.setDatabase(databaseName);
    // ConvertToAccess calls setDatabase on the connection directly, so after it this copy still
    // holds the earlier name.
    DatabaseName = databaseName;
}

void TDataModAbstract::OpenReadQuery(const std::string& statement) {
    Session().openReadQuery(statement);
}

void TDataModAbstract::ExecuteScript(const std::string& script) {
    Session().executeScript(script);
}

void TDataModAbstract::ReportError(const std::string& text) {
    Fire(OnError, text);
}

void TDataModAbstract::DataModuleCreate() {
    if (TheSqlConnection.connected()) {
        throw Exception(
            "The connection object is connected at startup. Please disconnect before "
            "deployment.");
    }
}

}  // namespace velunder
