#pragma once

// The public read API of the Jet engine.
//
//   auto db = Database::open("file.mdb", {.password = pwd});   // throws JetError
//   db.version(); db.header().codePage;                         // format facts
//   for (auto& e : db.catalog()) ...                            // every MSysObjects row
//   db.tableNames();                                            // user tables, catalogue order
//   TableDef t = db.tableDef("Orders");   // columns by column number, indexes, properties
//   RowCursor c = db.rows(t);
//   std::vector<Value> row;
//   while (c.next(row)) ...               // one row at a time; memory does not grow with the table
//
// Values come in column-number order (TableDef::columns), text as UTF-8. Every malformed input
// raises JetError with a message naming the file, table, page and row involved.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/database/Catalog.h"
#include "jet/format/Value.h"
#include "jet/page/Header.h"
#include "jet/page/PageFile.h"
#include "jet/table/TableDef.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

struct OpenOptions {
    // The database password, when the file has one. Never taken from a command-line value.
    std::optional<std::string> password;
};

// Streams the live rows of one table: every data page its owned usage map lists, deleted rows
// skipped, overflow rows followed.
class RowCursor {
  public:
    RowCursor(RowCursor&&) noexcept;
    RowCursor& operator=(RowCursor&&) noexcept;
    ~RowCursor();

    // Fills `row` with the next row's values; false at the end of the table.
    bool next(std::vector<Value>& row);
    const TableDef& table() const;
    // Where the last row's data is stored: its own slot, or the slot an overflow pointer led to.
    RowPointer location() const;

  private:
    friend class Database;
    struct Impl;
    explicit RowCursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Database {
  public:
    static Database open(const std::string& path, const OpenOptions& options = {});
    static Database openBytes(std::span<const uint8_t> bytes, const OpenOptions& options = {});

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    const Header& header() const;
    JetVersion version() const { return header().version; }
    const Format& format() const { return header().format(); }
    // "Jet 3 (Access 97)" or "Jet 4 (Access 2000-2003)".
    std::string formatName() const;
    const PageFile& file() const;
    const TextDecoder& text() const;
    // The password that opened a file of Access 2007 or later whose pages its Office encryption
    // locks (such files keep none in the header); none for other files.
    const std::optional<std::string>& officePassword() const;

    // In the order the rows' data is stored (an entry whose row grew and moved sits where its
    // data now is), which is also the order mdbtools lists them in.
    const std::vector<CatalogEntry>& catalog() const;
    std::vector<std::string> tableNames() const;  // user tables, catalogue order
    std::vector<std::string> queryNames() const;
    // The catalogue entry of a table (user or system); exact name first, then ignoring case.
    const CatalogEntry* findTable(const std::string& name) const;

    // Throws JetError when there is no such table.
    TableDef tableDef(const std::string& name) const;
    TableDef tableDef(const CatalogEntry& entry) const;
    RowCursor rows(const std::string& name) const;
    RowCursor rows(const TableDef& table) const;

  private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    static Database openFile(PageFile file, const OpenOptions& options);
    std::unique_ptr<Impl> impl_;
};

}  // namespace velunder::jet
