#pragma once

// An Access file as the catalogue, the connection and the record sets see it: a new file being
// written, or an existing file being read (and, when rows are appended to it, written anew).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adox/FieldConversion.h"
#include "adox/ForwardCursor.h"
#include "jet/api/Reading.h"
#include "jet/api/Writing.h"

namespace velunder::adox {

// The file version of a "Jet OLEDB:Engine Type" (4, 5, 6 or 7), or none for another number; and
// the engine type that names a version (Access 2016 for the versions with Large Number).
std::optional<jet::JetVersion> versionOfEngineType(int engineType);
int engineTypeOf(jet::JetVersion version);

class JetSession {
  public:
    // Makes a new, empty file protected by `password` (empty for none). It takes the name `path`
    // when closed; an existing regular file of that name is then replaced when `replace` is
    // true and refused at once otherwise. Raises when the file cannot be created.
    static std::unique_ptr<JetSession> create(const std::string& path, int engineType,
                                              const std::string& password, bool replace);
    // Opens an existing file for reading.
    static std::unique_ptr<JetSession> open(const std::string& path,
                                            const std::optional<std::string>& password);
    ~JetSession();

    const std::string& path() const { return path_; }
    int engineType() const { return engineTypeOf(version_); }
    const jet::Format& format() const { return jet::Format::of(version_); }
    // Rows are being written: the file's rows cannot be read until close.
    bool writing() const { return writer_ != nullptr; }

    // User tables, then saved queries, in catalogue order.
    std::vector<std::string> tableNames() const;
    std::vector<std::string> queryNames() const;
    // The stored rows of every saved query, in catalogue order; none for a file being written.
    std::vector<jet::SavedQuery> savedQueries() const;
    // Whether the file links a table of that name from elsewhere.
    bool isLinkedTable(const std::string& name) const;

    // The stored definition of a table; raises AdoError when there is none.
    jet::TableDef tableDef(const std::string& name) const;
    void createTable(const jet::TableDesign& design);

    // The relationships of the file that was opened (none for a new file).
    const std::vector<jet::Relationship>& relationships() const;
    // Adds a relationship between two tables of the file, decided at close (see
    // jet::DatabaseWriter::addRelationship).
    void createRelationship(const jet::RelationshipDesign& relationship);
    // Adds a saved query to a file being written (see jet::DatabaseWriter::addSavedQuery).
    void createSavedQuery(const jet::SavedQuery& query);

    // Hears the provider's remarks when the file is finished: a relationship that could not be
    // enforced as asked, or that took another name.
    void setInfoMessage(std::function<void(const std::string&)> f) { infoMessage_ = std::move(f); }

    // What each column of a table accepts, in column order.
    std::vector<FieldTarget> fieldTargets(const std::string& table) const;
    uint64_t rowCount(const std::string& table) const;
    // The table's rows from the first; raises AdoError when they cannot be read.
    ForwardCursor rows(const std::string& table) const;
    // The file that was opened, for what the record sets do not show (complex columns' values);
    // raises while the file is written.
    const jet::Database& database() const;
    // Appends one row of values in column order.
    void appendRow(const std::string& table, std::span<const jet::Value> values);

    // Turns a file opened for reading into one written anew: what `plan` keeps of it goes into a
    // new file first (its tables to append to are then open for rows, which follow the file's
    // own), and what is made next is added beside it. The file itself is never written: the new
    // one takes its place at close(), and discard() leaves it as it was. The plan's replacement
    // and notice are this session's: its remarks come with the others at close.
    void rewrite(jet::CarryPlan plan);
    // Whether the file opened has a saved query, or a linked table, of this name.
    bool hasQuery(const std::string& name) const;

    // Finishes what was written: the file is consistent afterwards, also after an error.
    void close();
    // Drops what was written: a new or rewritten file never takes its name, and whatever had
    // that name stays as it was.
    void discard() noexcept;

  private:
    JetSession() = default;
    void startRewrite();
    const jet::TableDesign* design(const std::string& name) const;
    void addDesign(const jet::TableDesign& design, size_t handle);
    // The rows (and queries and relationships) of a rewritten file, once its new tables are made.
    void carryRows();

    std::string path_;
    jet::JetVersion version_ = jet::JetVersion::Jet4;
    std::optional<jet::Database> reader_;
    std::unique_ptr<jet::DatabaseWriter> writer_;
    std::vector<jet::TableDesign> designs_;  // tables open for rows, in creation order
    std::vector<size_t> writerHandles_;      // their handles in the writer
    std::map<std::string, size_t> handles_;  // lowered name -> index in designs_
    std::map<std::string, uint64_t> appended_;
    mutable std::optional<std::vector<jet::Relationship>> relationships_;
    std::function<void(const std::string&)> infoMessage_;
    // The carrying of a rewritten file (it reads reader_ into writer_, so goes before them).
    std::unique_ptr<jet::DatabaseCarry> carry_;
    bool rowsCarried_ = false;
    std::vector<std::string> carryNotices_;
};

}  // namespace velunder::adox
