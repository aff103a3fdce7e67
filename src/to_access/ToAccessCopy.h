#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adox/Catalog.h"
#include "jet/api/Reading.h"
#include "session/AccessFile.h"
#include "session/EventDef.h"
#include "session/ForeignKey.h"
#include "session/MessageSink.h"
#include "session/NameList.h"
#include "session/ServerSession.h"
#include "to_access/IntoExisting.h"

namespace velunder {

struct ColumnPlan;

struct ToAccessOptions {
    std::int32_t engineType = 5;  // of the new file
    // Every column type gets an Access type that holds its values, instead of the type table's
    // refusals and same-width integers.
    bool convertAllTypes = false;
    // Whether the foreign keys go with the tables, as relationships of the file.
    bool copyRelationships = true;
    // Every view becomes a table of its rows, as it did before views could become saved queries.
    bool viewsAsTables = false;
    // Into the file that exists rather than a new one.
    IntoExistingFile into;
};

// The MySQL-to-Access copy of one database into the Access file that is open in `file`: the
// server's catalogue read through `server`, each table's design built and appended to the file's
// catalogue, then the rows streamed into the engine writer, with the conversion events. It holds
// the state of that one copy; the session and the file are the module's, handed in.
class ToAccessCopy {
  public:
    using NoticeHandler = std::function<void(const std::string& text)>;

    ToAccessCopy(ServerSession server, AccessFile& file, ConversionEvents events,
                 MessageSink& messages, const NoticeHandler& onNotice, ToAccessOptions options);

    // All tables of the database (the connection's current one) into the file, rows unless
    // structureOnly; the file is finished (or dropped) at the end.
    void copyDatabase(const std::string& databaseName, bool structureOnly);
    // One server table rebuilt as a table of the file; false after a shown error.
    bool buildTable(const std::string& tableName);

  private:
    void copyDatabaseToAccess(const std::string& databaseName, bool structureOnly);
    // A datetime, timestamp or time field as a column; digits of a second make it Date/Time
    // Extended in Access 2016 files and are noted where the file cannot keep them. The notes of
    // one conversion, said once at the end of its tables.
    void addTimeColumn(const adox::TablePtr& table, const std::string& tableName,
                       const std::string& fieldName, const std::string& typeText,
                       const std::string& defaultText, bool nullable, adox::ColumnPtr& column);
    void reportTimeColumns();
    // The views of the database (name and definition), and those that become saved queries, in
    // the order they are to be added (ViewQueries.cpp). These are taken out of `tables`; each
    // view left out is named with its reason in `leftOut`.
    std::vector<std::pair<std::string, std::string>> readViewDefinitions(
        const std::string& databaseName);
    std::vector<jet::SavedQuery> planViewQueries(const std::string& databaseName, TNameList& tables,
                                                 std::vector<std::string>& leftOut);
    // The database's foreign keys as relationships of the new file.
    void buildAccessRelationships(const std::string& databaseName, const TNameList& tables);
    // Why a foreign key cannot become a relationship of the file; empty when it can.
    std::string relationshipRefusal(const TForeignKey& fk, const std::string& databaseName,
                                    const TNameList& tables) const;
    // Referencing columns that take the Access type of the column they name, so that their
    // relationships hold (relatedTypes_); the remark that says which, empty for none.
    std::string planRelatedTypes(const std::string& databaseName, const TNameList& tables);
    void addPlannedColumn(const adox::TablePtr& table, const std::string& name,
                          const ColumnPlan& plan, bool nullable, adox::ColumnPtr& column);
    // A remark that is not an error: gathered while the copy runs, else to the handler or the
    // message sink.
    void notice(const std::string& text);

    ServerSession server_;
    AccessFile& file_;
    ConversionEvents events_;
    MessageSink& messages_;
    const NoticeHandler& onNotice_;
    ToAccessOptions options_;

    std::vector<std::string> extendedTimes_;  // "table.column" made Date/Time Extended
    std::vector<std::string> coarseTimes_;    // "table.column" whose digits of a second are lost
    // The ADO type a referencing column takes instead of its own, by table and column.
    std::map<std::pair<std::string, std::string>, int> relatedTypes_;
    // While the copy runs, its remarks wait here to be said together at its end.
    std::optional<std::vector<std::string>> gatheredNotices_;
    // Whether the file's remarks are routed to this copy's notice().
    bool remarksHooked_ = false;
};

}  // namespace velunder
