#pragma once

// ADOX-shaped catalogue of one Access file: creates the file (Create), or binds to an open
// connection (SetActiveConnection), and holds its tables.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adox/Table.h"

namespace velunder::jet {
struct SavedQuery;
}

namespace velunder::adox {

class Connection;

// Engine types of the connection string's "Jet OLEDB:Engine Type".
constexpr int kEngineAccess97 = 4;
constexpr int kEngineAccess2000 = 5;
constexpr int kEngineAccess2007 = 6;  // .accdb files of Access 2007 (ACE 12)
constexpr int kEngineAccess2016 = 7;  // .accdb files of Access 2016 (ACE 16): Large Number

class Catalog;

class Tables {
  public:
    explicit Tables(Catalog& owner) : owner_(owner) {}
    int Count() const;
    // The table of that name (exact name first, then without regard to case); raises when absent.
    TablePtr Item(std::string_view name) const;
    TablePtr Item(int index) const;
    // Writes a built table with its columns and indexes into the file.
    void Append(const TablePtr& table);

  private:
    Catalog& owner_;
};

class Catalog : public std::enable_shared_from_this<Catalog> {
  public:
    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Makes a new, empty file as the connection string says (its "Jet OLEDB:Database Password"
    // protects it) and binds the catalogue to a connection of its own. Raises when the file cannot
    // be created, and, unless `replaceExisting`, when it exists. With `replaceExisting` an
    // existing regular file keeps its place until the new file is finished and then gives way.
    void Create(const std::string& connectionString, bool replaceExisting = false);
    void SetActiveConnection(const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> ActiveConnection() const { return connection_; }

    Tables& GetTables() { return tables_; }

    // Finishes the file Create made by closing the catalogue's own connection, and raises what
    // went wrong (a full disk, say); releasing the catalogue does the same but cannot report.
    // Does nothing for a catalogue bound to a connection of someone else's.
    void closeOwnConnection();

    // The remarks of the provider on the file Create made, given when it is finished (see
    // Connection::OnInfoMessage).
    std::function<void(const std::string&)> OnInfoMessage;

    // 4 or 5; the engine type of the bound file (5 while unbound).
    int engineType() const;

    // Makes the relationship a foreign key of a table of the file stands for.
    void appendKey(const Table& table, const Key& key);

    // Stores a saved query (as a view or procedure of the catalogue would be) in the file.
    void appendSavedQuery(const jet::SavedQuery& query);

  private:
    friend class Tables;
    Connection& requireConnection() const;

    std::shared_ptr<Connection> connection_;
    bool ownsConnection_ = false;  // made by Create: released with the catalogue
    Tables tables_;
    mutable std::vector<TablePtr> loaded_;  // table objects already handed out, by name
};

using CatalogPtr = std::shared_ptr<Catalog>;

}  // namespace velunder::adox
