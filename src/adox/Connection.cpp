/*
 * Ties a connection object to the engine session held in session_. Open and createDatabase have
 * the connection string checked first and then fill session_; the readers reach it through
 * session(), which throws while it is empty; Close and Discard empty it. Remarks from the engine
 * travel through the session to OnInfoMessage.
 */
#include "adox/Connection.h"

#include "adox/AdoError.h"
#include "adox/Catalog.h"
#include "adox/JetSession.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

namespace {

ConnectionSettings checkedSettings(const std::string& text) {
    ConnectionSettings s = parseConnectionString(text);
    if (s.provider.empty()) {
        throw AdoError("Provider cannot be found. It may not be properly installed.");
    }
    if (!sameIgnoringAsciiCase(s.provider, "Microsoft.Jet.OLEDB.4.0")) {
        throw AdoError("Provider \"" + s.provider +
                       "\" is not supported: only Microsoft.Jet.OLEDB.4.0");
    }
    if (s.dataSource.empty()) {
        throw AdoError("The connection string names no file (Data Source)");
    }
    return s;
}

}  // namespace

// Defined here, where JetSession is a complete type, because the unique_ptr must be able to delete
// it.
Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::Open(const std::string&, const std::string&) {
    if (session_) {
        throw AdoError("Operation is not allowed when the object is open.");
    }
    ConnectionSettings s = checkedSettings(connectionString_);
    // The password stays optional, so a string without one differs from one with an empty
    // password. If opening throws, session_ stays null.
    session_ = JetSession::open(s.dataSource, s.password);
    // OnInfoMessage is looked up at each remark, so a handler set after Open is still called.
    session_->setInfoMessage([this](const std::string& text) {
        if (OnInfoMessage)
            OnInfoMessage(text);
    });
}

void Connection::createDatabase(const std::string& connectionString, bool replace) {
    ConnectionSettings s = checkedSettings(connectionString);
    session_ = JetSession::create(s.dataSource, s.engineType.value_or(kEngineAccess2000),
                                  s.password.value_or(std::string()), replace);
    session_->setInfoMessage([this](const std::string& text) {
        if (OnInfoMessage)
            OnInfoMessage(text);
    });
    // Stored last, so a failed creation keeps the former string.
    connectionString_ = connectionString;
}

void Connection::Close() {
    if (session_) {
        // Moved out first, so the connection already counts as closed while close() runs and stays
        // closed if that throws.
        auto s = std::move(session_);
        s->close();
    }
}

void Connection::Discard() noexcept {
    if (session_) {
        auto s = std::move(session_);
        s->discard();
    }
}

JetSession& Connection::session() const {
    if (!session_)
        throw AdoError("Operation is not allowed when the object is closed.");
    return *session_;
}

int Connection::engineType() const {
    return session().engineType();
}

std::vector<std::string> Connection::GetTableNames() const {
    return session().tableNames();
}

std::vector<std::string> Connection::GetViewNames() const {
    return session().queryNames();
}

}  // namespace velunder::adox
