#pragma once

// An Access file as the catalogue, the connection and the record sets see it: a new file being
// written, or an existing file being read (and, when rows are appended to it, written anew).

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adox/FieldConversion.h"
#include "jet/database/Database.h"
#include "jet/database/SavedQuery.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::adox {

class JetSession {
  public:
    // Makes a new, empty file; raises when the file exists or cannot be created.
    static std::unique_ptr<JetSession> create(const std::string& path, int engineType);
    // Opens an existing file for reading.
    static std::unique_ptr<JetSession> open(const std::string& path,
                                            const std::optional<std::string>& password);
    ~JetSession();

    const std::string& path() const { return path_; }
    int engineType() const {
        return version_ == jet::JetVersion::Jet3 ? 4 : version_ == jet::JetVersion::Jet4 ? 5 : 6;
    }
    const jet::Format& format() const { return jet::Format::of(version_); }
    // Rows are being written: the file's rows cannot be read until close.
    bool writing() const { return writer_ != nullptr; }

    // User tables, then saved queries, in catalogue order.
    std::vector<std::string> tableNames() const;
    std::vector<std::string> queryNames() const;
    // The stored rows of every saved query, in catalogue order; none for a file being written.
    std::vector<jet::SavedQuery> savedQueries() const;

    // The stored definition of a table; raises AdoError when there is none.
    jet::TableDef tableDef(const std::string& name) const;
    void createTable(const jet::TableSpec& tableSpec);

    // What each column of a table accepts, in column order.
    std::vector<FieldTarget> fieldTargets(const std::string& table) const;
    uint64_t rowCount(const std::string& table) const;
    jet::RowCursor rows(const std::string& table) const;
    // Appends one row of values in column order.
    void appendRow(const std::string& table, std::span<const jet::Value> values);

    // Finishes what was written: the file is consistent afterwards, also after an error.
    void close();

  private:
    JetSession() = default;
    void startRewrite();
    const jet::TableSpec* tableSpec(const std::string& name) const;

    std::string path_;
    jet::JetVersion version_ = jet::JetVersion::Jet4;
    std::optional<jet::Database> reader_;
    std::unique_ptr<jet::DatabaseWriter> writer_;
    std::vector<jet::TableSpec> specs_;  // tables of the writer, in creation order
    std::map<std::string, size_t> handles_;
    std::map<std::string, uint64_t> appended_;
    bool rewriting_ = false;  // the writer replaces the file that was opened
};

}  // namespace velunder::adox
