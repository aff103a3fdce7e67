#pragma once

// Writing a new Access database: create the file (Jet 4 "Access 2000", Jet 3 "Access 97", or an
// Access 2007 / 2016 .accdb file),
// create tables, append rows, close. The file is built under a unique temporary name beside its
// destination and takes the destination's name (replacing a regular file of that name) only when
// close() succeeds; discard() drops it instead. After an error in createTable or appendRow the
// writer stays usable and close() still produces a consistent file holding every row appended
// before.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/database/SavedQuery.h"
#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

struct WriterOptions {
    // Largest file in pages; 0 = the format's limit (2 GB Jet 4, 1 GB Jet 3). Smaller values let
    // tests reach the limit quickly.
    uint32_t maxPages = 0;
    // The database password of the new file (at most 20 characters; Access 97 files take only
    // characters of their code page; Access 2007 and later files up to 255, and their pages are
    // then encrypted); empty for none.
    std::string password;
    // Memory the keys of all indexes may take together while rows are appended; past it, sorted
    // runs of keys go to scratch files beside the new file (made exclusively, removed when the
    // file is closed or dropped). 0: the environment variable VELUNDER_INDEX_MEMORY_MB, else
    // 64 MB. The file written is the same whatever the budget.
    size_t indexMemory = 0;
    // The time written into the catalogue as each object's creation and change date, as an OLE
    // date; none: the local time when the object is made. Two writes with one clock give files
    // equal byte for byte.
    std::function<double()> clock;
};

class DatabaseWriter {
  public:
    // Throws JetError when `path` names something a new file must not replace (a folder, a device
    // or fifo, a read-only file) or the folder takes no new file.
    DatabaseWriter(const std::filesystem::path& path, JetVersion version,
                   WriterOptions options = {});
    // Finishes the file if neither close() nor discard() was called (errors are swallowed; call
    // close() to see them).
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    JetVersion version() const;

    // Adds a table; returns its handle for appendRow. Throws JetError for a definition the format
    // cannot hold (names, sizes, types, duplicate names, autonumber increment other than 1).
    // A Date/Time Extended column makes an Access 2016 file an Access 2019 file (version()
    // tells): older files have no such type.
    size_t createTable(const TableDesign& design);

    // Appends a row: one value per column, in column order. Null in an autonumber column gets
    // the next number (Long) or a new replication ID (GUID). Throws JetError naming column and
    // value when a value does not fit, or when the file would pass its size limit; the row is
    // then not added.
    void appendRow(size_t table, std::span<const Value> values);

    // Adds a relationship between two tables created before. One meant to be enforced must come
    // before rows are appended to its foreign-key side; whether it is enforced is decided at
    // close, from the rows. Throws JetError naming the relationship when Access could not hold
    // it (see RelationshipSet); the file is then as if it had not been asked for.
    void addRelationship(const RelationshipDesign& relationship);

    // Adds a saved query: its MSysObjects entry (Type 5, query.objectFlags, `properties` as its
    // LvProp), its MSysACEs rows, and query.rows as its MSysQueries rows in the given order,
    // under a new object id (query.id is ignored). Throws JetError naming the query when its name
    // is taken or the format cannot hold a row.
    void addSavedQuery(const SavedQuery& query, const Bytes& properties = {});

    // Adds an object another file has, as that file has it (see CarriedObjects.h): `row` is its
    // MSysObjects row in this file's column order, `aces` its MSysACEs rows. An id from
    // 0x80000000 on (containers, Access's documents) is kept, and no object made here takes it
    // afterwards: carry objects before adding queries. A smaller id (a linked table's) would
    // stand for a page, so the object gets a new one. Returns the id. Throws JetError naming the
    // object when its id, or its name within its parent, is taken, or a value does not fit.
    int32_t addCarriedObject(std::vector<Value> row, std::vector<std::vector<Value>> aces);

    // Gives table `table` the catalogue entry another file has for it: the columns of `row` (in
    // this file's column order) but its id, parent, name and type, and ACEs `aces` (their object
    // ids replaced by the table's).
    void carryTableEntry(size_t table, std::vector<Value> row,
                         std::vector<std::vector<Value>> aces);

    // Gives saved query `name` (added before) the catalogue entry another file has for it, as
    // carryTableEntry does for a table: Access's own columns (LvExtra: the query's design window)
    // and dates come along.
    void carrySavedQueryEntry(const std::string& name, std::vector<Value> row,
                              std::vector<std::vector<Value>> aces);

    // The database's own properties (MSysDb's LvProp), stored as given; empty for none.
    void setDatabaseProperties(const Bytes& properties);

    // Whether the file has a table of this name (letter case aside): one created, one of the
    // catalogue's, or a carried object among the tables (a linked table).
    bool hasTable(const std::string& name) const;

    // Makes table `values` (created before, its columns flagged as a complex column's values:
    // an owner link, a counter, the values) the hidden table of complex column `column` of
    // `table`, whose values are of the kind the template table `kind` names: one of the
    // MSysComplexType_ tables every new .accdb file has, or a table created before for it (the
    // template of a version history). Every complex column needs one before close(). Throws
    // JetError naming table and column when either is not what this needs.
    void addComplexColumn(size_t table, const std::string& column, size_t values,
                          const std::string& kind);

    // Writes the catalogue, indexes, table definitions and maps; then the file gets its name.
    void close();
    // Drops the unfinished file: nothing is left at the destination that was not there before.
    void discard() noexcept;

    // After close(): what became of each relationship, in the order they were added.
    const std::vector<RelationshipOutcome>& relationships() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velunder::jet
