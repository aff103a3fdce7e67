#pragma once

// The relationships of a database being written. Each is checked when it is added (tables,
// columns, types, the unique index an enforced one needs; the foreign-key side gets a real
// index to collect keys in when it has none over those columns). When the file is closed every
// row is there: a relationship meant to be enforced is enforced only when each row's key names
// a row of the referenced table, and then both tables get its logical indexes, as Access stores
// them (see RelationshipFormat.h).

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/write/TableAppender.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

class RelationshipSet {
  public:
    explicit RelationshipSet(const Format& format) : format_(format) {}

    // Throws JetError naming the relationship when Access could not hold it: unknown columns,
    // different column types or counts, cascades without enforcement, no unique index over the
    // referenced columns of an enforced one, too many indexes. An enforced one must come before
    // the foreign-key side has rows.
    void add(const RelationshipDesign& request, TableAppender& table, TableAppender& referenced);

    size_t size() const { return planned_.size(); }

    // Decides each relationship from the rows (all appended by now) and gives the enforced ones
    // their logical indexes. Then the tables can drop the real indexes nobody uses.
    void settle();

    // After settle(): the MSysRelationships rows, one per column pair, and what became of each.
    std::vector<std::vector<Value>> catalogRows() const;
    const std::vector<RelationshipOutcome>& outcomes() const { return outcomes_; }

  private:
    struct Planned {
        RelationshipDesign request;
        TableAppender* table = nullptr;
        TableAppender* referenced = nullptr;
        std::vector<std::string> columns;  // stored names, in the order given
        std::vector<std::string> referencedColumns;
        size_t referencedIndex = 0;  // real index of the referenced table (enforced only)
        size_t foreignIndex = 0;     // real index of the foreign-key table (enforced only)
        bool oneToOne = false;
    };

    uint64_t countOrphans(Planned& p);
    void addLogicalIndexes(Planned& p, RelationshipOutcome& outcome);

    const Format& format_;
    std::vector<Planned> planned_;
    std::vector<RelationshipOutcome> outcomes_;
};

}  // namespace velunder::jet
