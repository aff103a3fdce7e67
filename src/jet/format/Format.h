#pragma once

// The one description of the file format per version: where each field sits, how large each
// structure is, and what the version can do. The reading and the writing side both take their
// offsets and their choices from here; no other file tests the version to decide a layout.
// Adding a version means adding a description below (and a codec only where something is truly
// new). docs/format.md explains the structures these numbers belong to.
// Layout: docs/format.md (its tables are these fields); what goes where: #where-each-fact-lives

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "jet/format/ByteOrder.h"

namespace velunder::jet {

// Jet 3 and Jet 4 write .mdb files; the ACE versions (Access 2007 and later) write .accdb files.
enum class JetVersion : uint8_t { Jet3, Jet4, Ace12, Ace14, Ace15, Ace16, Ace17 };

// The order text index keys are made in.
enum class TextSortOrder : uint8_t {
    General97,    // Access 97: the "General" order over code-page bytes
    General,      // Access 2000-2007: "General", collation 1033 version 0, over UTF-16; later
                  // versions keep it as "General - Legacy"
    General2010,  // Access 2010 and later: "General", collation 1033 version 1
};

// A header field that new files carry with a constant value whose meaning is unknown, as the
// files Access makes hold it.
struct ConstantField {
    uint16_t at;
    uint8_t width;  // 1, 2 or 4 bytes
    uint32_t value;
};

struct Format {
    JetVersion version;
    uint8_t versionCode;      // the byte at header.versionAt that names this version
    const char* id;           // "Jet3", "Jet4", "Ace12"...: the schema's short name
    const char* name;         // as `schema` and messages show it
    const char* productName;  // the Access version that writes it, e.g. "Access 2000"
    uint32_t pageSize;
    uint32_t maxPages;  // the file-size limit, in pages
    const char* sizeLimitText;

    // What the version stores, named; code asks these instead of the version.
    struct Capabilities {
        bool unicodeText;     // text, names and property texts are UCS-2; else code-page bytes
        bool compressedText;  // text columns may use the compressed Unicode form
        bool decimalType;     // has the Numeric (decimal) type
        bool rowJumpTable;    // rows use one-byte offsets with a jump table for every 256 bytes
        bool maskedPassword;  // the header's password area is also XOR-ed with the creation date
        bool systemColumnsByName;  // descriptors of system tables are listed in name order
        bool columnSortOrder;    // text descriptors carry their own sort order (else the header's)
        bool officeEncryption;   // a password-encrypted file describes its encryption at 0x299
        bool complexColumns;     // attachment and multi-value columns, calculated columns
        bool calculatedColumns;  // new files may hold calculated columns (Access 2010 and later)
        bool largeNumberType;    // the Large Number (64-bit integer) type
        bool extendedDateType;   // the Date/Time Extended type
    } has;

    TextSortOrder textSortOrder;
    uint16_t sortOrderId;  // the sort order word written into headers and text descriptors

    // Page 0 (the header).
    struct HeaderLayout {
        const char* signature;  // the engine name at offset 4
        size_t versionAt;       // the byte that names the version (versionCode)
        size_t maskedLength;    // bytes from 0x18 XOR-ed with the fixed RC4 key stream
        size_t codePageAt;
        size_t encryptionKeyAt;
        size_t sortOrderAt;
        size_t sortVersionAt;  // 0 = none; the version of the default sort order
        size_t passwordAt;
        size_t passwordLength;
        size_t creationDateAt;    // 0 = none
        size_t encryptionInfoAt;  // 0 = none; the Office encryption information (in clear)
        std::span<const ConstantField> maskedConstants;  // new files: written under the mask
        std::span<const ConstantField> clearConstants;   // new files: written after masking
    } header;

    // Data pages (type 1): table rows, long-value rows, usage-map rows.
    struct DataPageLayout {
        size_t freeSpaceAt;
        size_t ownerAt;
        size_t rowCountAt;
        size_t firstRowAt;  // the row-offset table; also the header's size
    } dataPage;

    // Rows.
    struct RowLayout {
        size_t fieldSize;     // bytes of the column count, variable offsets and their count
        uint32_t maxSize;     // bytes of one row, long values kept out of the row
        uint32_t maxLvalRow;  // longest value one LVAL row holds
        uint32_t maxColumns;
    } row;

    // Table definitions (TDEF, page type 2), offsets into the whole definition.
    struct TdefLayout {
        const char* pageSignature;  // two bytes after the page type on every TDEF page, or ""
        bool freeSpaceOnPage;       // every TDEF page records its free bytes at 2
        size_t magicAt;             // 0 = none; else a constant word (kTdefMagic) sits here
        size_t rowCountAt;
        size_t autoNumberAt;
        size_t autoNumberFlagAt;  // 0 = none
        // The last id issued to a row's complex values (the ACE versions); 0 = none.
        size_t complexAutoNumberAt;
        size_t tableTypeAt;
        size_t maxColumnsAt;
        size_t varColumnsAt;
        size_t columnCountAt;
        size_t logicalIndexCountAt;
        size_t realIndexCountAt;
        size_t ownedMapAt;
        size_t freeMapAt;
        size_t headerSize;           // where the variable part starts
        size_t realIndexCountBlock;  // per real index, before the column descriptors
    } tdef;

    // Column descriptors.
    struct ColumnDescriptorLayout {
        size_t size;
        size_t typeAt;
        size_t magicAt;  // 0 = none
        size_t numberAt;
        size_t varIndexAt;
        size_t ordinalAt;      // the column number again (0 in system tables)
        size_t systemMarkAt;   // 0 = none; 1 in system tables
        size_t sortOrderAt;    // text columns
        size_t sortVersionAt;  // 0 = none; text columns: 0 the Access 2000 order, 1 Access 2010's
        size_t complexIdAt;    // 0 = none; complex columns keep their complex type id here
        size_t codePageAt;     // 0 = none
        size_t precisionAt;
        size_t scaleAt;
        size_t flagsAt;
        size_t extFlagsAt;  // 0 = none
        size_t fixedOffsetAt;
        size_t lengthAt;
        uint32_t textBytesPerChar;  // in descriptor lengths
        size_t nameLengthSize;      // bytes of a name's length prefix
    } column;

    // Real index blocks (a B-tree each).
    struct RealIndexLayout {
        size_t size;
        uint32_t leadingMagic;  // 0 = none; else the block starts with this word
        size_t columnsAt;       // ten (column number, order) slots, then usage map and root page
        size_t flagsAt;
        uint8_t flagMarker;  // set in every stored flag byte
    } realIndex;

    // Logical index blocks (the named indexes, several may share one real index).
    struct LogicalIndexLayout {
        size_t size;
        uint32_t leadingMagic;  // 0 = none; else the block starts with this word
        size_t numberAt;        // number, real index, relationship fields, kind
    } logicalIndex;

    // Index pages: leaves (type 4) and nodes (type 3).
    struct IndexPageLayout {
        size_t prevAt;
        size_t nextAt;
        size_t tailAt;
        size_t prefixAt;
        size_t prefixWidth;  // bytes of the shared-prefix length field
        size_t nodeMarkAt;
        size_t bitmapAt;
        size_t bitmapSize;
        size_t firstEntryAt;
    } indexPage;

    // Usage maps.
    struct UsageMapLayout {
        uint32_t inlineBytes;      // bitmap bytes of a standard inline map row
        uint32_t referenceSlots;   // page slots of a reference map row
        uint32_t pagesPerMapPage;  // pages covered by one 0x05 bitmap page
    } usageMap;

    // Property blobs (MSysObjects.LvProp).
    struct PropertyLayout {
        const char* magic;                // the blob's first four bytes
        bool unicodeCompressionProperty;  // text columns carry UnicodeCompression
    } property;

    // The system catalogue of a new file.
    struct CatalogRecipe {
        std::array<uint8_t, 2> sidMask;  // XOR-ed over security IDs (constant for new files)
        bool queriesHaveLvExtra;         // MSysQueries has the LvExtra column
    } catalog;

    // Rows per data page are one byte in row pointers.
    static constexpr unsigned kMaxRowsPerPage = 255;
    // The constant word some versions keep in TDEF headers and column descriptors.
    static constexpr uint32_t kTdefMagic = 1625;

    // The sort-order version byte new files write for textSortOrder (Flags.h names the values):
    // 1 for the Access 2010 General order, 0 for the older one.
    constexpr uint8_t newFileSortVersion() const {
        return textSortOrder == TextSortOrder::General2010 ? 1 : 0;
    }

    // Bytes of entry data one index page can hold.
    size_t indexEntryCapacity() const;
    // Longest shared prefix an index page's length field can record.
    size_t indexMaxPrefix() const { return indexPage.prefixWidth == 1 ? 0xFF : 0xFFFF; }

    static const Format& of(JetVersion v);
    // The description whose version code is `code`, or null when no version has it.
    static const Format* byVersionCode(uint8_t code);
};

// Jet 3: the byte at 0x38 is 0 or 1 in Access 97 files and the word at 0x56 varies per file;
// Access 97's own testV1997.mdb holds 1 and 0x251E.
inline constexpr ConstantField kJet3HeaderMasked[] = {{0x38, 1, 1}, {0x56, 2, 0x251E}};
// Jet 4: the double word at 0x6A varies per file (ADOX's file: 0x261C); the clear bytes at 0x98
// (0x654) and 0x9C ("4.0") are the same in every Jet 4 file.
inline constexpr ConstantField kJet4HeaderMasked[] = {{0x6A, 4, 0x261C}};
inline constexpr ConstantField kJet4HeaderClear[] = {{0x98, 4, 0x0654}, {0x9C, 4, 0x00302E34}};

inline constexpr Format kJet3Format{
    .version = JetVersion::Jet3,
    .versionCode = 0,
    .id = "Jet3",
    .name = "Jet 3 (Access 97)",
    .productName = "Access 97",
    .pageSize = 2048,
    .maxPages = 524288,  // 1 GiB
    .sizeLimitText = "1 GB",
    .has = {.unicodeText = false,
            .compressedText = false,
            .decimalType = false,
            .rowJumpTable = true,
            .maskedPassword = false,
            .systemColumnsByName = false,
            .columnSortOrder = false,
            .officeEncryption = false,
            .complexColumns = false,
            .calculatedColumns = false,
            .largeNumberType = false,
            .extendedDateType = false},
    .textSortOrder = TextSortOrder::General97,
    .sortOrderId = 0x0409,
    .header = {.signature = "Standard Jet DB",
               .versionAt = 0x14,
               .maskedLength = 126,
               .codePageAt = 0x3C,
               .encryptionKeyAt = 0x3E,
               .sortOrderAt = 0x3A,
               .sortVersionAt = 0,
               .passwordAt = 0x42,
               .passwordLength = 20,
               .creationDateAt = 0,
               .encryptionInfoAt = 0,
               .maskedConstants = kJet3HeaderMasked,
               .clearConstants = {}},
    .dataPage = {.freeSpaceAt = 2, .ownerAt = 4, .rowCountAt = 8, .firstRowAt = 10},
    .row = {.fieldSize = 1, .maxSize = 2012, .maxLvalRow = 2032, .maxColumns = 255},
    .tdef = {.pageSignature = "VC",
             .freeSpaceOnPage = false,
             .magicAt = 0,
             .rowCountAt = 12,
             .autoNumberAt = 16,
             .autoNumberFlagAt = 0,
             .complexAutoNumberAt = 0,
             .tableTypeAt = 20,
             .maxColumnsAt = 21,
             .varColumnsAt = 23,
             .columnCountAt = 25,
             .logicalIndexCountAt = 27,
             .realIndexCountAt = 31,
             .ownedMapAt = 35,
             .freeMapAt = 39,
             .headerSize = 43,
             .realIndexCountBlock = 8},
    .column = {.size = 18,
               .typeAt = 0,
               .magicAt = 0,
               .numberAt = 1,
               .varIndexAt = 3,
               .ordinalAt = 5,
               .systemMarkAt = 7,
               .sortOrderAt = 9,
               .sortVersionAt = 0,
               .complexIdAt = 0,
               .codePageAt = 11,
               .precisionAt = 11,
               .scaleAt = 12,
               .flagsAt = 13,
               .extFlagsAt = 0,
               .fixedOffsetAt = 14,
               .lengthAt = 16,
               .textBytesPerChar = 1,
               .nameLengthSize = 1},
    .realIndex = {.size = 39, .leadingMagic = 0, .columnsAt = 0, .flagsAt = 38, .flagMarker = 0},
    .logicalIndex = {.size = 20, .leadingMagic = 0, .numberAt = 0},
    .indexPage = {.prevAt = 8,
                  .nextAt = 12,
                  .tailAt = 16,
                  .prefixAt = 20,
                  .prefixWidth = 1,
                  .nodeMarkAt = 21,
                  .bitmapAt = 22,
                  .bitmapSize = 226,
                  .firstEntryAt = 248},
    .usageMap = {.inlineBytes = 128, .referenceSlots = 33, .pagesPerMapPage = (2048 - 4) * 8},
    .property = {.magic = "KKD", .unicodeCompressionProperty = false},
    .catalog = {.sidMask = {0, 0}, .queriesHaveLvExtra = false},
};

inline constexpr Format kJet4Format{
    .version = JetVersion::Jet4,
    .versionCode = 1,
    .id = "Jet4",
    .name = "Jet 4 (Access 2000-2003)",
    .productName = "Access 2000",
    .pageSize = 4096,
    .maxPages = 524288,  // 2 GiB
    .sizeLimitText = "2 GB",
    .has = {.unicodeText = true,
            .compressedText = true,
            .decimalType = true,
            .rowJumpTable = false,
            .maskedPassword = true,
            .systemColumnsByName = true,
            .columnSortOrder = true,
            .officeEncryption = false,
            .complexColumns = false,
            .calculatedColumns = false,
            .largeNumberType = false,
            .extendedDateType = false},
    .textSortOrder = TextSortOrder::General,
    .sortOrderId = 0x0409,
    .header = {.signature = "Standard Jet DB",
               .versionAt = 0x14,
               .maskedLength = 128,
               .codePageAt = 0x3C,
               .encryptionKeyAt = 0x3E,
               .sortOrderAt = 0x6E,
               .sortVersionAt = 0,
               .passwordAt = 0x42,
               .passwordLength = 40,
               .creationDateAt = 0x72,
               .encryptionInfoAt = 0,
               .maskedConstants = kJet4HeaderMasked,
               .clearConstants = kJet4HeaderClear},
    .dataPage = {.freeSpaceAt = 2, .ownerAt = 4, .rowCountAt = 12, .firstRowAt = 14},
    .row = {.fieldSize = 2, .maxSize = 4060, .maxLvalRow = 4076, .maxColumns = 255},
    .tdef = {.pageSignature = "",
             .freeSpaceOnPage = true,
             .magicAt = 12,
             .rowCountAt = 16,
             .autoNumberAt = 20,
             .autoNumberFlagAt = 24,
             .complexAutoNumberAt = 0,
             .tableTypeAt = 40,
             .maxColumnsAt = 41,
             .varColumnsAt = 43,
             .columnCountAt = 45,
             .logicalIndexCountAt = 47,
             .realIndexCountAt = 51,
             .ownedMapAt = 55,
             .freeMapAt = 59,
             .headerSize = 63,
             .realIndexCountBlock = 12},
    .column = {.size = 25,
               .typeAt = 0,
               .magicAt = 1,
               .numberAt = 5,
               .varIndexAt = 7,
               .ordinalAt = 9,
               .systemMarkAt = 0,
               .sortOrderAt = 11,
               .sortVersionAt = 0,
               .complexIdAt = 0,
               .codePageAt = 0,
               .precisionAt = 11,
               .scaleAt = 12,
               .flagsAt = 15,
               .extFlagsAt = 16,
               .fixedOffsetAt = 21,
               .lengthAt = 23,
               .textBytesPerChar = 2,
               .nameLengthSize = 2},
    .realIndex =
        {.size = 52, .leadingMagic = 1923, .columnsAt = 4, .flagsAt = 46, .flagMarker = 0x80},
    .logicalIndex = {.size = 28, .leadingMagic = 1625, .numberAt = 4},
    .indexPage = {.prevAt = 12,
                  .nextAt = 16,
                  .tailAt = 20,
                  .prefixAt = 24,
                  .prefixWidth = 2,
                  .nodeMarkAt = 26,
                  .bitmapAt = 27,
                  .bitmapSize = 453,
                  .firstEntryAt = 480},
    .usageMap = {.inlineBytes = 64, .referenceSlots = 17, .pagesPerMapPage = (4096 - 4) * 8},
    .property = {.magic = "MR2", .unicodeCompressionProperty = true},
    // Jet 4 masks every SID with two bytes that go with the file's creation date (how Jet derives
    // them is unknown); new files carry ADOX's creation date and so its mask.
    .catalog = {.sidMask = {0x67, 0x8A}, .queriesHaveLvExtra = true},
};

// ACE: the double word at 0x6A is 0x11A6 in every Access 2007-2019 file of the corpus.
inline constexpr ConstantField kAceHeaderMasked[] = {{0x6A, 4, 0x11A6}};

// Access 2007 and later (.accdb, the ACE engine): the Jet 4 layout throughout, with another
// engine name in the header, the Office encryption of password-protected files, and the column
// kinds each ACE version added. Text columns name their sort order themselves; new files of
// Access 2010 and later use the Access 2010 General order.
struct AceVersion {
    JetVersion version;
    uint8_t versionCode;
    const char* id;
    const char* name;
    const char* productName;
    TextSortOrder newFileSortOrder;
    bool calculatedColumns;
    bool largeNumberType;
    bool extendedDateType;
};

constexpr Format aceFormat(const AceVersion& v) {
    Format f = kJet4Format;
    f.version = v.version;
    f.versionCode = v.versionCode;
    f.id = v.id;
    f.name = v.name;
    f.productName = v.productName;
    f.has.officeEncryption = true;
    f.has.complexColumns = true;
    f.has.calculatedColumns = v.calculatedColumns;
    f.has.largeNumberType = v.largeNumberType;
    f.has.extendedDateType = v.extendedDateType;
    f.textSortOrder = v.newFileSortOrder;
    f.header.signature = "Standard ACE DB";
    f.header.sortVersionAt = 0x71;
    f.header.maskedConstants = kAceHeaderMasked;
    f.header.encryptionInfoAt = 0x299;
    f.column.sortVersionAt = 14;
    f.column.complexIdAt = 11;
    f.tdef.complexAutoNumberAt = 28;
    return f;
}

inline constexpr Format kAce12Format = aceFormat({.version = JetVersion::Ace12,
                                                  .versionCode = 2,
                                                  .id = "Ace12",
                                                  .name = "ACE 12 (Access 2007)",
                                                  .productName = "Access 2007",
                                                  .newFileSortOrder = TextSortOrder::General,
                                                  .calculatedColumns = false,
                                                  .largeNumberType = false,
                                                  .extendedDateType = false});
inline constexpr Format kAce14Format = aceFormat({.version = JetVersion::Ace14,
                                                  .versionCode = 3,
                                                  .id = "Ace14",
                                                  .name = "ACE 14 (Access 2010)",
                                                  .productName = "Access 2010",
                                                  .newFileSortOrder = TextSortOrder::General2010,
                                                  .calculatedColumns = true,
                                                  .largeNumberType = false,
                                                  .extendedDateType = false});
inline constexpr Format kAce15Format = aceFormat({.version = JetVersion::Ace15,
                                                  .versionCode = 4,
                                                  .id = "Ace15",
                                                  .name = "ACE 15 (Access 2013)",
                                                  .productName = "Access 2013",
                                                  .newFileSortOrder = TextSortOrder::General2010,
                                                  .calculatedColumns = true,
                                                  .largeNumberType = false,
                                                  .extendedDateType = false});
inline constexpr Format kAce16Format = aceFormat({.version = JetVersion::Ace16,
                                                  .versionCode = 5,
                                                  .id = "Ace16",
                                                  .name = "ACE 16 (Access 2016)",
                                                  .productName = "Access 2016",
                                                  .newFileSortOrder = TextSortOrder::General2010,
                                                  .calculatedColumns = true,
                                                  .largeNumberType = true,
                                                  .extendedDateType = false});
inline constexpr Format kAce17Format = aceFormat({.version = JetVersion::Ace17,
                                                  .versionCode = 6,
                                                  .id = "Ace17",
                                                  .name = "ACE 17 (Access 2019 and later)",
                                                  .productName = "Access 2019",
                                                  .newFileSortOrder = TextSortOrder::General2010,
                                                  .calculatedColumns = true,
                                                  .largeNumberType = true,
                                                  .extendedDateType = true});

inline constexpr const Format* kFormats[] = {&kJet3Format,  &kJet4Format,  &kAce12Format,
                                             &kAce14Format, &kAce15Format, &kAce16Format,
                                             &kAce17Format};

inline const Format& Format::of(JetVersion v) {
    for (const Format* f : kFormats) {
        if (f->version == v) {
            return *f;
        }
    }
    return kJet4Format;
}

inline const Format* Format::byVersionCode(uint8_t code) {
    for (const Format* f : kFormats) {
        if (f->versionCode == code) {
            return f;
        }
    }
    return nullptr;
}

inline size_t Format::indexEntryCapacity() const {
    const size_t room = pageSize - indexPage.firstEntryAt;
    const size_t marks = indexPage.bitmapSize * 8 - 1;
    return room < marks ? room : marks;
}

// A row pointer as stored outside index keys: page in the upper 24 bits, row in the low byte.
struct RowPointer {
    uint32_t page = 0;
    uint8_t row = 0;
    static RowPointer fromRaw(uint32_t raw) { return {raw >> 8, static_cast<uint8_t>(raw & 0xFF)}; }
    bool operator==(const RowPointer&) const = default;
};

}  // namespace velunder::jet
