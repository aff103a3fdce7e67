#pragma once

#include <string>

#include "mysql/Connection.h"
#include "mysql/ReadOnlyQuery.h"
#include "mysql/ScriptProcessor.h"
#include "session/EventDef.h"
#include "session/MessageSink.h"
#include "session/ServerSession.h"

namespace velunder {

// Base of the converter module: the MySQL side that both directions share. It owns one server
// connection, a query for reading rows, a query for catalogue statements and a script processor,
// all on that connection.
class TDataModAbstract {
  public:
    explicit TDataModAbstract(MessageSink& messages);
    virtual ~TDataModAbstract();
    TDataModAbstract(const TDataModAbstract&) = delete;
    TDataModAbstract& operator=(const TDataModAbstract&) = delete;

    // Host "localhost", port 3306, database "mysql", user "root", no password, not connected.
    mysql::Connection TheSqlConnection;
    // Row-less field descriptions and the rows of a table.
    mysql::ReadOnlyQuery SqlTable;
    // The result of the last OpenReadQuery.
    mysql::ReadOnlyQuery QryRead;
    mysql::ScriptProcessor TheSQLProcessor;

    // The name last given to SetDatabaseName; empty at creation.
    std::string DatabaseName;
    // Receives the text of an error caught inside the module (by Connect).
    TErrorTextEvent OnError;
    // The server's or client library's error number of the last Connect that failed (1045: the
    // login was refused), so a caller can tell a wrong password from an unreachable server; 0
    // after one that succeeded.
    unsigned ConnectError = 0;

    // Connects with the current settings; when already connected the open connection stays as it
    // is. A failure goes to OnError as "class name--message" and gives false; nothing is thrown.
    virtual bool Connect();
    // Errors are not caught.
    virtual void Disconnect();
    virtual bool TryConnect();

    // The setters only store the value: it takes effect at the next Connect.
    void SetHostName(const std::string& hostName);
    void SetUserName(const std::string& userName);
    void SetPassword(const std::string& password);
    void SetPort(int port);
    void SetDatabaseName(const std::string& databaseName);

    // Sends one statement through QryRead and reads its whole result into memory; the caller
    // reads QryRead from its first row. Errors reach the caller.
    void OpenReadQuery(const std::string& statement);
    // Runs a script of statements ended by ";" (connecting first when needed). The first failing
    // statement throws; those before it stay done.
    void ExecuteScript(const std::string& script);
    void ReportError(const std::string& text);
    // The components above as a conversion is handed them.
    ServerSession Session() { return {TheSqlConnection, SqlTable, QryRead, TheSQLProcessor}; }

    // The creation step: refuses a connection that is already open at start-up.
    void DataModuleCreate();

  protected:
    MessageSink& Messages;
};

}  // namespace velunder
