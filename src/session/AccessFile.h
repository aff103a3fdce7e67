#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "adox/Recordset.h"
#include "session/MessageSink.h"

namespace velunder {

// The Access side of a conversion: one connection to an Access file, the table-direct record
// set on it and the file's catalogue, with creating, opening, finishing and closing the file.
// The module owns one and hands it to each conversion; its fields are the module's published
// ones (ADOConnection1, AdoTable, Catalog, ...).
class AccessFile {
  public:
    explicit AccessFile(MessageSink& messages);
    // Closes what is open; a file being written is finished consistent.
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    std::shared_ptr<adox::Connection> connection;
    adox::Recordset table;
    // The catalogue of the file last created or opened; none at first.
    adox::CatalogPtr catalog;
    // The connection string built by the last open; reused by connectToServer.
    std::string connectionString;
    // Jet engine type of new files: 5 for Access 2000/XP, 4 for Access 97.
    std::int32_t engineType = 5;
    // The database password of the file; empty for none. It goes into the connection string,
    // quoted.
    std::string password;

    // Creates (create) or opens the file with its catalogue; false after a shown error. A new
    // file is written under a temporary name and takes its name only in finish().
    bool open(const std::string& fileName, bool create);
    // Drops the new file open() made and opens the existing file of that name for reading
    // instead, to be written anew with what it holds (adox::JetSession::rewrite) and take its own
    // place only in finish(); false after a shown error.
    bool reopenExisting();
    // True when the file asks for a database password that `password` does not give.
    bool passwordNeeded(const std::string& fileName) const;
    // Opens the connection on the last connection string (a new file stays on the connection
    // that made it); false after a shown error.
    bool connectToServer(const std::string& userName, const std::string& userPassword);
    void close();
    // A complete new file is finished and takes its name; an incomplete one, or one that cannot
    // be finished, is dropped with a message that nothing was replaced. True when it took it.
    bool finish(bool complete);
    // Closes whatever an interrupted conversion left open, without raising.
    void abandon() noexcept;

    // Whether the last new file was dropped unfinished.
    bool newFileDropped() const { return newFileDropped_; }
    void clearDropped() { newFileDropped_ = false; }
    // Marks the new file `fileName` dropped and says that nothing was replaced.
    void reportDropped(const std::string& fileName);

    // Shows a caught error as "class name--message" followed by `suffix`.
    void showError(const std::exception& e, const std::string& suffix = {});

  private:
    // What a conversion that did not finish says of the file it was to replace or make.
    static std::string notReplacedText(const std::string& file);

    MessageSink& messages_;
    bool newFileDropped_ = false;
    std::string newFileName_;  // the name the new file of the conversion is to take
};

}  // namespace velunder
