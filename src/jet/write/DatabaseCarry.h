#pragma once

// Carrying the whole of one database into an open writer: every table with its rows, indexes,
// properties and catalogue entry, the relationships, saved queries, linked tables, Access's own
// objects and hidden tables, and the database's properties. A plan says per table whether it is
// kept, left out (another table takes its place) or kept for more rows (its handle is handed
// back, and the caller appends after the file's own rows). A new file copied from another, and an
// existing file rewritten with more tables, are both made this way.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/write/ApplicationCopy.h"
#include "jet/write/CarriedObjects.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

enum class TableCarry {
    Keep,      // as the file has it
    LeaveOut,  // not carried: a table of the same name takes its place
    Append,    // kept, and more rows follow once the file's own are in
};

struct CarryPlan {
    // By table name in lower case; a table not named is kept.
    std::map<std::string, TableCarry> tables;
    // Saved queries (names in lower case) not carried: another object takes their name.
    std::set<std::string> queriesLeftOut;
    // The design of the table that took the place of a left-out one, asked when the rows are
    // carried; none when no table did. A relationship or saved query of a left-out table stays
    // only where that design still has the columns it names, with their types.
    std::function<const TableDesign*(const std::string&)> replacement;
    bool relationships = true;
    // Access's own objects (forms, reports, macros, modules and the hidden tables storing them)
    // must all come along: when some cannot, carryObjects() refuses instead of naming them.
    bool keepAccessObjects = false;
    // Hears each table name before its rows are carried; may be empty.
    std::function<void(const std::string&)> progress;
    CopyNotice notice;
};

class DatabaseCarry {
  public:
    struct Appended {
        std::string name;  // as the file spells it
        size_t handle = 0;
        TableDesign design;
    };

    DatabaseCarry(const Database& source, DatabaseWriter& writer, CarryPlan plan);

    // Creates every carried table (with its complex columns' tables), Access's hidden tables,
    // and the objects that are not tables: linked tables, properties, forms, reports, ...
    void carryObjects();
    // The tables to append to, with their handles in the writer; after carryObjects().
    const std::vector<Appended>& appended() const { return appended_; }
    // Then the saved queries, the relationships and every carried table's rows. Relationships
    // and queries of left-out tables that cannot stay are named in one notice.
    void carryRows();

  private:
    struct Carried {
        TableDef def;
        size_t handle = 0;
        bool user = true;  // a user table (named in progress) rather than a complex column's own
    };
    TableCarry planFor(const std::string& name) const;
    void carryComplexColumns(const Carried& table);
    // Why `columns` of left-out table `table` no longer hold in its replacement; none if they do.
    std::optional<std::string> changedColumns(const std::string& table,
                                              const std::vector<std::string>& columns) const;
    std::optional<std::string> queryRefusal(const SavedQuery& q) const;
    void carryRelationships(std::vector<std::string>& removed);

    const Database& source_;
    DatabaseWriter& writer_;
    CarryPlan plan_;
    const Format& target_;
    CatalogCarrier carrier_;
    std::optional<std::string> stay_;
    std::vector<Carried> tables_;
    std::vector<Appended> appended_;
};

}  // namespace velunder::jet
