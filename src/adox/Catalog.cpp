/*
 * Ties a set of table objects to one Access file, reached through a connection the catalogue
 * either made itself or was given. Create and SetActiveConnection both replace the binding and
 * drop the table objects read so far; work on the file then goes through requireConnection, which
 * raises while nothing open is bound. Tables reads definitions on demand and shares its cache,
 * loaded_, with the catalogue. Whether the connection is the catalogue's own decides who closes
 * it.
 */
#include "adox/Catalog.h"

#include "adox/AdoError.h"
#include "adox/Connection.h"
#include "adox/JetSchema.h"
#include "adox/JetSession.h"

namespace velunder::adox {

Catalog::Catalog() : tables_(*this) {}

Catalog::~Catalog() {
    // A catalogue that made its file owns that connection; releasing it finishes the file.
    if (connection_ && ownsConnection_) {
        // An exception must not leave a destructor, so a failed close goes unreported here; call
        // closeOwnConnection first to learn of it.
        try {
            connection_->Close();
        } catch (...) {
        }
        // Others may still hold the connection through ActiveConnection. The handler is cleared
        // only after Close, so remarks made while closing still get through.
        connection_->OnInfoMessage = nullptr;  // it must not call back into this catalogue
    }
}

void Catalog::Create(const std::string& connectionString, bool replaceExisting) {
    auto c = std::make_shared<Connection>();
    // Looks up the handler at the moment of each remark, so one set after Create still gets the
    // remarks of the close.
    c->OnInfoMessage = [this](const std::string& text) {
        if (OnInfoMessage)
            OnInfoMessage(text);
    };
    // Done on the local pointer first: if it raises, the earlier binding and its loaded tables
    // stay as they were.
    c->createDatabase(connectionString, replaceExisting);
    connection_ = std::move(c);
    ownsConnection_ = true;
    loaded_.clear();
}

void Catalog::closeOwnConnection() {
    if (connection_ && ownsConnection_) {
        connection_->Close();
    }
}

void Catalog::SetActiveConnection(const std::shared_ptr<Connection>& connection) {
    if (!connection || !connection->Connected()) {
        throw AdoError(
            "The connection cannot be used to perform this operation. It is either "
            "closed or invalid in this context.");
    }
    connection_ = connection;
    ownsConnection_ = false;
    loaded_.clear();
}

Connection& Catalog::requireConnection() const {
    if (!connection_ || !connection_->Connected()) {
        throw AdoError("The catalogue has no open connection");
    }
    return *connection_;
}

int Catalog::engineType() const {
    return connection_ && connection_->Connected() ? connection_->engineType() : kEngineAccess2000;
}

void Catalog::appendKey(const Table& table, const Key& key) {
    JetSession& s = requireConnection().session();
    s.createRelationship(relationshipFromKey(table, key));
}

void Catalog::appendSavedQuery(const jet::SavedQuery& query) {
    requireConnection().session().createSavedQuery(query);
}

int Tables::Count() const {
    return static_cast<int>(owner_.requireConnection().GetTableNames().size());
}

// An exact match in the cache returns the same object as before, so changes a caller made to it
// stay visible. Otherwise the definition is read from the file, together with the relationships,
// and the new object is cached.
TablePtr Tables::Item(std::string_view name) const {
    for (const auto& t : owner_.loaded_) {
        if (t->Name() == name)
            return t;
    }
    JetSession& s = owner_.requireConnection().session();
    // shared_from_this requires the catalogue itself to be held by a shared_ptr.
    TablePtr t = tableFromDef(s.tableDef(std::string(name)), s.format(),
                              const_cast<Catalog&>(owner_).shared_from_this(), s.relationships());
    owner_.loaded_.push_back(t);
    return t;
}

TablePtr Tables::Item(int index) const {
    auto names = owner_.requireConnection().GetTableNames();
    if (index < 0 || static_cast<size_t>(index) >= names.size()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name "
            "or ordinal: table " +
            std::to_string(index));
    }
    return Item(names[static_cast<size_t>(index)]);
}

void Tables::Append(const TablePtr& table) {
    if (!table)
        throw AdoError("Tables.Append needs a table");
    if (table->Name().empty())
        throw AdoError("A table needs a name");
    if (table->GetColumns().Count() == 0) {
        throw AdoError("Table \"" + table->Name() + "\" has no columns");
    }
    JetSession& s = owner_.requireConnection().session();
    s.createTable(designFromTable(*table, s.engineType()));
    // Marked as stored only once createTable has returned, so a refused table is neither marked
    // nor cached.
    table->setStored();
    if (!table->ParentCatalog()) {
        table->SetParentCatalog(owner_.shared_from_this());
    }
    owner_.loaded_.push_back(table);
    // Keys given to the table before it was appended become relationships now.
    for (int i = 0; i < table->GetKeys().Count(); ++i) {
        owner_.appendKey(*table, *table->GetKeys().Item(i));
    }
}

}  // namespace velunder::adox
