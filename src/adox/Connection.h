#pragma once

// ADO-shaped connection to one Access file, opened from a connection string.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adox/ConnectionString.h"

namespace velunder::adox {

class JetSession;

class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionString(std::string s) { connectionString_ = std::move(s); }

    // Opens the file the connection string names. The user name and password are the workgroup
    // login, which files without user-level security ignore; the database password comes from the
    // string's "Jet OLEDB:Database Password".
    void Open(const std::string& userName = {}, const std::string& password = {});
    // Closing a closed connection does nothing. A file being written is finished and takes its
    // name.
    void Close();
    // Closes without finishing a file being written: it never takes its name (see JetSession).
    void Discard() noexcept;
    bool Connected() const { return session_ != nullptr; }

    // The provider's table schema entries of type "TABLE", then those of type "VIEW" (saved
    // queries), in the provider's order; system tables excluded.
    std::vector<std::string> GetTableNames() const;
    std::vector<std::string> GetViewNames() const;

    // Makes a new file as the string says and opens the connection on it; with `replace`, an
    // existing file of that name is replaced when the new one is finished (see JetSession).
    void createDatabase(const std::string& connectionString, bool replace = false);
    JetSession& session() const;
    int engineType() const;

    // The provider's remarks that are not errors (ADO's InfoMessage): given when the file is
    // finished, during Close.
    std::function<void(const std::string&)> OnInfoMessage;

  private:
    std::string connectionString_;
    std::unique_ptr<JetSession> session_;
};

using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace velunder::adox
