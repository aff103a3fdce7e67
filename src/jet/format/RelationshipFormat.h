#pragma once

// How Jet stores a relationship, as Access writes it (checked against nwind.mdb and
// indexTestV2000.mdb):
//
// - One MSysRelationships row per column pair: szRelationship (the name), grbit (the flags
//   below), ccolumn (number of pairs), icolumn (this pair, from 0), szObject / szColumn (the
//   foreign-key side) and szReferencedObject / szReferencedColumn (the referenced, "one" side).
// - One MSysObjects row of type 8 under the Relationships container, with the relationship's
//   name and a synthetic id (counted from 0x80000000), owned by the Admin user; its access
//   entries are the inheritable ones of the Relationships container, the Admin user taking the
//   Creator template's rights.
// - Only an enforced relationship has index entries: each of the two tables gets a logical
//   index of type 2 (foreign key) whose relationship fields name the other table's definition
//   page and the other logical index's number, and which carries the cascade bytes of the
//   relationship. The foreign-key side's logical index is named after the relationship and
//   shares any real index over the same columns (a new one with no flags otherwise); the
//   referenced side's is hidden, named ".r" followed by the letter 'A' + its logical number
//   (".rB", ".rC", ...), and shares the unique real index over the referenced columns.
//   Relationship indexes are numbered after the table's other logical indexes, in the order
//   the relationships were made.

#include <cstdint>
#include <string>

#include "jet/format/Flags.h"

namespace velunder::jet {

// MSysRelationships.grbit.
inline constexpr uint32_t kRelationOneToOne = 0x00000001;  // both sides unique
inline constexpr uint32_t kRelationNotEnforced = 0x00000002;
inline constexpr uint32_t kRelationCascadeUpdates = 0x00000100;
inline constexpr uint32_t kRelationCascadeDeletes = 0x00001000;
inline constexpr uint32_t kRelationCascadeNull = 0x00002000;  // on delete: set to null
inline constexpr uint32_t kRelationLeftJoin = 0x01000000;
inline constexpr uint32_t kRelationRightJoin = 0x02000000;
inline constexpr uint32_t kRelationCascades =
    kRelationCascadeUpdates | kRelationCascadeDeletes | kRelationCascadeNull;

// MSysObjects.Type of a relationship.
inline constexpr int16_t kObjectTypeRelationship = 8;
// Ids of objects that are not tables (relationships, queries) count up from here.
inline constexpr int32_t kFirstSyntheticObjectId = static_cast<int32_t>(0x80000000u);

// A relationship's index has the logical index kind kLogicalIndexForeignKey (Flags.h).
// Which side of the relationship a logical index is on.
inline constexpr uint8_t kRelationSideReferenced = 1;
inline constexpr uint8_t kRelationSideForeign = 2;
// The cascade bytes of a relationship's logical indexes; other logical indexes carry 4 in both.
inline constexpr uint8_t kCascadeByteCascade = 0x01;
inline constexpr uint8_t kCascadeByteSetNull = 0x02;  // in the delete byte
inline constexpr uint8_t kCascadeByteNoRelation = 4;

// The name Access gives the referenced side's logical index of number `number`. Past 'Z' the
// letters go on in lower case (beyond what the samples show).
inline std::string hiddenRelationshipIndexName(uint32_t number) {
    char letter = number < 26 ? char('A' + number) : char('a' + (number - 26) % 26);
    return std::string(".r") + letter;
}

}  // namespace velunder::jet
