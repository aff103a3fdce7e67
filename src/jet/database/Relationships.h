#pragma once

// The relationships of a database as MSysRelationships holds them: one row per column pair,
// gathered into one relationship per name.
// Layout: docs/format.md#relationships-msysrelationships

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/RelationshipFormat.h"

namespace velunder::jet {

class Database;

struct Relationship {
    std::string name;
    std::string table;  // the foreign-key side
    std::vector<std::string> columns;
    std::string referencedTable;  // the side whose unique key the foreign key names
    std::vector<std::string> referencedColumns;
    uint32_t flags = 0;  // kRelation* bits

    bool enforced() const { return !(flags & kRelationNotEnforced); }
    bool cascadeUpdates() const { return flags & kRelationCascadeUpdates; }
    bool cascadeDeletes() const { return flags & kRelationCascadeDeletes; }
    bool cascadeNull() const { return flags & kRelationCascadeNull; }
    bool oneToOne() const { return flags & kRelationOneToOne; }
};

// Every relationship of the file, in the order their first rows are stored. Throws JetError
// naming the relationship when its rows do not make whole column pairs.
std::vector<Relationship> readRelationships(const Database& db);

}  // namespace velunder::jet
