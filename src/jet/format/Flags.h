#pragma once

// The flag bits and kind codes the format stores, each defined once for the reading and the
// writing side. Offsets of the bytes that hold them are in Format.
// Layout: docs/format.md#column-descriptor, #real-indexes, #logical-indexes

#include <array>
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
// no user column has it. Fixed-size (the descriptor's length); read and written as bytes.
inline constexpr uint8_t kTypeSystemBinary = 0x11;

// Real index, flags byte.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;

// Logical index, kind byte.
inline constexpr uint8_t kLogicalIndexNormal = 0;
inline constexpr uint8_t kLogicalIndexPrimaryKey = 1;
inline constexpr uint8_t kLogicalIndexForeignKey = 2;

// Page header, type byte (every page but the header page).
inline constexpr uint8_t kPageTypeData = 0x01;
inline constexpr uint8_t kPageTypeTableDef = 0x02;
inline constexpr uint8_t kPageTypeIndexNode = 0x03;
inline constexpr uint8_t kPageTypeIndexLeaf = 0x04;
inline constexpr uint8_t kPageTypeUsageBitmap = 0x05;
// Owner field of the data pages that hold long values: the letters "LVAL".
inline constexpr uint32_t kLvalOwner = 0x4C41564C;

// Long-value field, first word: the kind bits above the length.
inline constexpr uint32_t kLongValueInline = 0x80000000u;  // the bytes follow the field
inline constexpr uint32_t kLongValueSingle = 0x40000000u;  // one row on an LVAL page
inline constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFFu;

// The two bytes in front of a text stored in the compressed Unicode form.
inline constexpr std::array<uint8_t, 2> kCompressedTextMarker = {0xFF, 0xFE};

// Property blob, block kinds.
inline constexpr uint16_t kPropertyBlockObject = 0x00;
inline constexpr uint16_t kPropertyBlockColumn = 0x01;
inline constexpr uint16_t kPropertyBlockNames = 0x80;

// A GUID is stored as Windows keeps it in memory: its first three groups little-endian. Stored
// byte k is byte kGuidStoredOrder[k] of the GUID as written; the order is its own inverse.
inline constexpr std::array<uint8_t, 16> kGuidStoredOrder = {3, 2, 1,  0,  5,  4,  7,  6,
                                                             8, 9, 10, 11, 12, 13, 14, 15};

// Table definition, table type byte.
inline constexpr uint8_t kTableTypeUser = 0x4E;
inline constexpr uint8_t kTableTypeSystem = 0x53;

}  // namespace velunder::jet
