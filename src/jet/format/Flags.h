#pragma once

// The flag bits and kind codes the format stores, each defined once for the reading and the
// writing side. Offsets of the bytes that hold them are in Format.
// Layout: docs/format.md#column-descriptor, #real-indexes, #logical-indexes

#include <cstdint>

namespace velunder::jet {

// Column descriptor, flags byte.
inline constexpr uint8_t kColumnFixed = 0x01;
inline constexpr uint8_t kColumnUpdatable = 0x02;  // set by Access on every column; not nullability
inline constexpr uint8_t kColumnAutoLong = 0x04;   // AutoNumber on a Long column
inline constexpr uint8_t kColumnSystem = 0x10;
inline constexpr uint8_t kColumnSystemSid = 0x20;  // only the SID columns of system tables
inline constexpr uint8_t kColumnAutoGuid = 0x40;   // AutoNumber on a replication ID column
inline constexpr uint8_t kColumnHyperlink = 0x80;  // a Memo column that holds hyperlinks

// Column descriptor, extended flags byte (where the format has one).
inline constexpr uint8_t kColumnExtCompressed = 0x01;  // text in the compressed Unicode form
// The hidden table of a complex column's values ("flat table") marks its columns:
inline constexpr uint8_t kColumnExtComplexKey = 0x04;    // its own counter, one per value
inline constexpr uint8_t kColumnExtComplexOwner = 0x08;  // the complex id of the owning row
inline constexpr uint8_t kColumnExtAttachment = 0x10;    // FileData, FileName, ... of an attachment
inline constexpr uint8_t kColumnExtVersionHistory = 0x20;  // a memo's append-only history
inline constexpr uint8_t kColumnExtCalculated = 0xC0;      // the value of an expression, stored

// The sort-order version byte of text columns (where the format has one).
inline constexpr uint8_t kSortVersionGeneralLegacy = 0;  // the Access 2000 General order
inline constexpr uint8_t kSortVersionGeneral2010 = 1;

// Type code 0x11: a binary column Access uses in its own system table (MSysAccessObjects.Data);
// no user column has it. Read as binary.
inline constexpr uint8_t kTypeSystemBinary = 0x11;

// Real index, flags byte.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;

// Logical index, kind byte.
inline constexpr uint8_t kLogicalIndexNormal = 0;
inline constexpr uint8_t kLogicalIndexPrimaryKey = 1;
inline constexpr uint8_t kLogicalIndexForeignKey = 2;

// Table definition, table type byte.
inline constexpr uint8_t kTableTypeUser = 0x4E;
inline constexpr uint8_t kTableTypeSystem = 0x53;

}  // namespace velunder::jet
