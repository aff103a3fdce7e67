/*
 * Supplies the fixed content of the system catalogue of a new database: the layouts and indexes of
 * its system tables, and the rows that describe objects, access rights, queries and complex
 * columns. The definitions and the row builders are tied by column position, so a change of order
 * in a definition must be repeated in the builder that fills it. Object rows and access rows are
 * made separately and meet through the object id, which the caller must pass alike to both.
 * Nothing is written here; callers get layouts and values to store. What depends on the file
 * version is read from the Format.
 */
#include "jet/write/SystemCatalog.h"

#include <array>

#include "common/AsciiCase.h"
#include "jet/format/JetError.h"
#include "jet/format/RelationshipFormat.h"
#include "jet/page/HeaderWriter.h"

namespace velunder::jet {

namespace {

// Security IDs of a fresh database, as Jet 3 stores them. Versions that mask SIDs XOR them with
// the file's mask (Format::catalogue.sidMask; new files carry ADOX's creation date and its mask).
using SidBytes = std::array<uint8_t, 2>;
// These are the unmasked forms. They reach a row only through storedSid, which applies the mask of
// the file.
constexpr SidBytes kEngineSid{0x02, 0x03};   // owner of system objects
constexpr SidBytes kAdminSid{0x03, 0x01};    // the Admin user
constexpr SidBytes kUsersSid{0x02, 0x01};    // the Users group
constexpr SidBytes kCreatorSid{0x02, 0x04};  // template for new objects' owners

// Access rights (ACM) of the fresh catalogue, as ADOX grants them.
constexpr int32_t kAcmSystemTableAdmin = 0x00060000;
constexpr int32_t kAcmRelationshipsTableAdmin = 0x000E0000;
constexpr int32_t kAcmSystemTableUsers = 0x14;
constexpr int32_t kAcmContainerCreator = 0x000F00FE;
constexpr int32_t kAcmContainerAdmin = 0x00060001;
constexpr int32_t kAcmTablesUsers = 0x000FFEFF;
constexpr int32_t kAcmRelationshipsUsers = 0x000FFFFF;
constexpr int32_t kAcmDatabasesAdmin = 0x00060000;
constexpr int32_t kAcmDatabaseAdmin = 0x0006000E;
// Used for both Admin and Users on a table, see tableAceRows.
constexpr int32_t kAcmDatabaseUsers = 0x0E;
// What Access gives Users on a new table (inherited from the Tables container).
constexpr int32_t kAcmUserTable = 0x000FFEFF;

// Only the top bit is set. The Flags column is a signed Long, so the value is held as -2147483648.
constexpr int32_t kSystemObjectFlags = int32_t(0x80000000);

// Makes a column with the settings the catalogue columns share: text is not compressed, and empty
// text is accepted. Length matters for text and binary and stays 0 for the other types.
ColumnDesign col(const char* name, ColumnType type, uint16_t length = 0) {
    ColumnDesign c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.compressedUnicode = false;
    c.allowZeroLength = true;
    return c;
}

// Describes one column of an index key. The type must repeat that of the table column at the same
// place in the index, as nothing here compares them.
KeyColumn key(ColumnType type, const char* name) {
    KeyColumn k;
    k.type = type;
    k.ascending = true;
    k.name = name;
    return k;
}

// The columns are positions in the table's column list, and keys describes the same columns in the
// same order. For ParentIdName, {1, 2} goes with ParentId and Name; inserting a column before them
// would require new positions.
IndexBuild index(const char* name, std::vector<uint16_t> columns, std::vector<KeyColumn> keys,
                 uint8_t flags, uint8_t logicalType) {
    IndexBuild ix;
    ix.name = name;
    ix.def.columns = std::move(columns);
    // The size is read from the member because the parameter has been moved from. Every column is
    // ascending, in line with what key sets.
    ix.def.ascending.assign(ix.def.columns.size(), true);
    ix.def.flags = flags;
    ix.logicalType = logicalType;
    ix.keyColumns = std::move(keys);
    return ix;
}

// XORs each byte with the mask byte at its place. With a mask of 0x11, 0x22 the pair 0x02, 0x03
// becomes 0x13, 0x21; applying the same mask again restores it.
Bytes sidBytes(const SidBytes& s, const Format& format) {
    const auto& mask = format.catalog.sidMask;
    return Bytes{uint8_t(s[0] ^ mask[0]), uint8_t(s[1] ^ mask[1])};
}

// A constant and not the clock, so the catalogue's own objects carry the same date in each new
// file.
double catalogDate() {
    return kNewFileCreationDate;
}

}  // namespace

// The names are literals, so the pointer stays valid for good. catalogObjectRows spells the same
// names out again, and the two must stay equal.
const char* systemTableName(SystemTable t) {
    switch (t) {
        case SystemTable::Objects:
            return "MSysObjects";
        case SystemTable::Aces:
            return "MSysACEs";
        case SystemTable::Queries:
            return "MSysQueries";
        case SystemTable::Relationships:
            return "MSysRelationships";
    }
    return "";
}

// Each case fills in the columns, the indexes and the positions of SID columns; the layout is
// built once after the switch. Index columns and SID columns are given by position, so they must
// follow any change in the column list above them.
SystemTableDef systemTableDef(SystemTable t, const Format& format) {
    // Text sizes in characters and binary sizes in bytes; binary columns that hold names and SIDs
    // are as wide as a name's bytes.
    const uint16_t text = 255;
    // Gives 510 bytes where a character takes two bytes and 255 where it takes one.
    const auto binary = uint16_t(255 * format.column.textBytesPerChar);
    TableDesign design;
    design.name = systemTableName(t);
    std::vector<IndexBuild> indexes;
    std::vector<uint16_t> sidColumns;
    switch (t) {
        case SystemTable::Objects:
            // objectRow relies on this order and on the count of 17: Owner is at 6, Flags at 7 and
            // LvProp at 14.
            design.columns = {col("Id", ColumnType::Long),
                              col("ParentId", ColumnType::Long),
                              col("Name", ColumnType::Text, text),
                              col("Type", ColumnType::Integer),
                              col("DateCreate", ColumnType::DateTime),
                              col("DateUpdate", ColumnType::DateTime),
                              col("Owner", ColumnType::Binary, binary),
                              col("Flags", ColumnType::Long),
                              col("Database", ColumnType::Memo),
                              col("Connect", ColumnType::Memo),
                              col("ForeignName", ColumnType::Text, text),
                              col("RmtInfoShort", ColumnType::Binary, binary),
                              col("RmtInfoLong", ColumnType::Ole),
                              col("Lv", ColumnType::Ole),
                              col("LvProp", ColumnType::Ole),
                              col("LvModule", ColumnType::Ole),
                              col("LvExtra", ColumnType::Ole)};
            sidColumns = {6};
            // Names are unique within one parent only. A table and a relationship may share a name
            // because their containers differ, while a table and a query may not, as both are
            // filed under the Tables container.
            indexes.push_back(
                index("ParentIdName", {1, 2},
                      {key(ColumnType::Long, "ParentId"), key(ColumnType::Text, "Name")},
                      kIndexUnique, kLogicalIndexNormal));
            indexes.push_back(index("Id", {0}, {key(ColumnType::Long, "Id")}, kIndexUnique,
                                    kLogicalIndexPrimaryKey));
            break;
        case SystemTable::Aces:
            design.columns = {col("ObjectId", ColumnType::Long),
                              col("SID", ColumnType::Binary, binary), col("ACM", ColumnType::Long),
                              col("FInheritable", ColumnType::Boolean)};
            sidColumns = {1};
            // Not unique, since an object has one row for each SID that is granted rights on it.
            indexes.push_back(index("ObjectId", {0}, {key(ColumnType::Long, "ObjectId")},
                                    kIndexRequired, kLogicalIndexNormal));
            break;
        case SystemTable::Queries:
            design.columns = {
                col("ObjectId", ColumnType::Long),        col("Attribute", ColumnType::Byte),
                col("Order", ColumnType::Binary, binary), col("Name1", ColumnType::Text, text),
                col("Name2", ColumnType::Text, text),     col("Expression", ColumnType::Memo),
                col("Flag", ColumnType::Integer)};
            // queryRowsOf adds its eighth value under the same setting, which keeps rows and
            // columns equal in number.
            if (format.catalog.queriesHaveLvExtra) {
                design.columns.push_back(col("LvExtra", ColumnType::Long));
            }
            // The key is unique over all three columns, so rows of one query with the same
            // attribute must differ in Order; queryRowsOf numbers them for that.
            indexes.push_back(
                index("ObjectIdAttribute", {0, 1, 2},
                      {key(ColumnType::Long, "ObjectId"), key(ColumnType::Byte, "Attribute"),
                       key(ColumnType::Binary, "Order")},
                      kIndexUnique, kLogicalIndexPrimaryKey));
            break;
        case SystemTable::Relationships:
            design.columns = {col("szRelationship", ColumnType::Text, text),
                              col("grbit", ColumnType::Long),
                              col("ccolumn", ColumnType::Long),
                              col("icolumn", ColumnType::Long),
                              col("szObject", ColumnType::Text, text),
                              col("szColumn", ColumnType::Text, text),
                              col("szReferencedObject", ColumnType::Text, text),
                              col("szReferencedColumn", ColumnType::Text, text)};
            // Not unique, because a relationship over several columns has one row for each column
            // pair, all with the same name.
            indexes.push_back(index("szRelationship", {0},
                                    {key(ColumnType::Text, "szRelationship")}, kIndexIgnoreNulls,
                                    kLogicalIndexNormal));
            indexes.push_back(index("szObject", {4}, {key(ColumnType::Text, "szObject")},
                                    kIndexIgnoreNulls, kLogicalIndexNormal));
            indexes.push_back(index("szReferencedObject", {6},
                                    {key(ColumnType::Text, "szReferencedObject")},
                                    kIndexIgnoreNulls, kLogicalIndexNormal));
            break;
    }
    SystemTableDef def{TableLayout::build(design, format, true), std::move(indexes)};
    // The flag belongs to the built column, so it can be set only after the layout exists.
    for (uint16_t c : sidColumns) {
        def.layout.columns[c].flags |= kColumnSystemSid;
    }
    return def;
}

// Returns the bytes as they belong in an Owner or SID column of this file, already masked. Masking
// them once more would undo it.
Bytes storedSid(SidRole role, const Format& format) {
    switch (role) {
        case SidRole::Engine:
            return sidBytes(kEngineSid, format);
        case SidRole::Admin:
            return sidBytes(kAdminSid, format);
        case SidRole::Users:
            return sidBytes(kUsersSid, format);
        case SidRole::Creator:
            return sidBytes(kCreatorSid, format);
    }
    return {};
}

namespace {

// Starts with 17 nulls and fills only the columns a new object needs, so the link and module
// columns stay null. Both dates get the same value. The owner is a Value and not Bytes so that a
// caller can pass Null, as catalogTableObjectRow does.
std::vector<Value> objectRow(int32_t id, int32_t parent, const std::string& name, int16_t type,
                             double created, Value owner, int32_t flags, Value properties) {
    std::vector<Value> row(17, Null{});
    row[0] = id;
    row[1] = parent;
    row[2] = name;
    row[3] = type;
    row[4] = DateTime{created};
    row[5] = DateTime{created};
    row[6] = std::move(owner);
    row[7] = flags;
    row[14] = std::move(properties);
    return row;
}

// The values follow the order of the MSysACEs columns: ObjectId, SID, ACM, FInheritable.
std::vector<Value> aceRow(int32_t object, Bytes sid, int32_t acm, bool inheritable) {
    return {object, std::move(sid), acm, inheritable};
}

}  // namespace

// Gives the three containers, the database object and the four system tables. The ids 2 to 5 are
// used again in catalogAceRows, so both lists must name the same table by the same number. The
// database object belongs to Admin, the others to the engine.
std::vector<std::vector<Value>> catalogObjectRows(const Format& format) {
    const double d = catalogDate();
    const Bytes engine = storedSid(SidRole::Engine, format);
    const Bytes admin = storedSid(SidRole::Admin, format);
    const int32_t sys = kSystemObjectFlags;
    return {
        objectRow(kTablesContainerId, kRootObjectId, "Tables", kObjectTypeContainer, d, engine, sys,
                  Null{}),
        objectRow(kDatabasesContainerId, kRootObjectId, "Databases", kObjectTypeContainer, d,
                  engine, sys, Null{}),
        objectRow(kRelationshipsContainerId, kRootObjectId, "Relationships", kObjectTypeContainer,
                  d, engine, sys, Null{}),
        objectRow(kDatabaseObjectId, kDatabasesContainerId, "MSysDb", kObjectTypeDatabase, d, admin,
                  sys, Null{}),
        objectRow(2, kTablesContainerId, "MSysObjects", kObjectTypeTable, d, engine, sys, Null{}),
        objectRow(3, kTablesContainerId, "MSysACEs", kObjectTypeTable, d, engine, sys, Null{}),
        objectRow(4, kTablesContainerId, "MSysQueries", kObjectTypeTable, d, engine, sys, Null{}),
        objectRow(5, kTablesContainerId, "MSysRelationships", kObjectTypeTable, d, engine, sys,
                  Null{}),
    };
}

std::vector<Value> tableObjectRow(int32_t id, const std::string& name, double created,
                                  Bytes properties, const Format& format, int32_t flags) {
    // A table without properties gets a null and not a value of zero bytes.
    Value props = properties.empty() ? Value(Null{}) : Value(std::move(properties));
    return objectRow(id, kTablesContainerId, name, kObjectTypeTable, created,
                     storedSid(SidRole::Admin, format), flags, std::move(props));
}

// Filed under the Relationships container, with no flags and no properties. The access rows for
// the same id come from relationshipAceRows.
std::vector<Value> relationshipObjectRow(int32_t id, const std::string& name, double created,
                                         const Format& format) {
    return objectRow(id, kRelationshipsContainerId, name, kObjectTypeRelationship, created,
                     storedSid(SidRole::Admin, format), 0, Null{});
}

// A query differs from a table here only in its type; it shares the Tables container and therefore
// its names. The definition of the query itself goes into the rows of queryRowsOf under the same
// id.
std::vector<Value> queryObjectRow(int32_t id, const std::string& name, double created,
                                  int32_t flags, Bytes properties, const Format& format) {
    Value props = properties.empty() ? Value(Null{}) : Value(std::move(properties));
    return objectRow(id, kTablesContainerId, name, kObjQuery, created,
                     storedSid(SidRole::Admin, format), flags, std::move(props));
}

// Numbers the rows separately for each attribute, in the order given: attributes 5, 6, 5 get the
// orders 1, 1, 2. The order of rows with the same attribute is therefore kept, while rows of
// different attributes may be mixed freely. Errors name the row counting from 1.
std::vector<std::vector<Value>> queryRowsOf(int32_t id, const std::vector<QueryRow>& rows,
                                            const Format& format) {
    std::array<uint32_t, 256> seen{};
    std::vector<std::vector<Value>> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QueryRow& r = rows[i];
        // This check has to come first, because the attribute is used as an index into the 256
        // counters.
        if (r.attribute < 0 || r.attribute > 255) {
            throw JetError("row " + std::to_string(i + 1) + " has attribute " +
                           std::to_string(r.attribute) + ", which is not a byte");
        }
        const uint32_t order = ++seen[size_t(r.attribute)];
        // A missing text becomes null, while a text that is present but empty stays an empty text.
        auto text = [](const std::optional<std::string>& s) {
            return s ? Value(*s) : Value(Null{});
        };
        // The order is stored with its high byte first, so that comparing the bytes from the left
        // gives number order: 255 is 00 00 00 FF and comes before 256, 00 00 01 00.
        std::vector<Value> row{
            id,
            uint8_t(r.attribute),
            Bytes{uint8_t(order >> 24), uint8_t(order >> 16), uint8_t(order >> 8), uint8_t(order)},
            text(r.name1),
            text(r.name2),
            text(r.expression),
            r.flag ? Value(int16_t(*r.flag)) : Value(Null{})};
        // The row above already holds the flag cut to 16 bits. For a flag out of range, such as
        // 40000, the throw discards that row before it reaches the result.
        if (r.flag && (*r.flag < INT16_MIN || *r.flag > INT16_MAX)) {
            throw JetError("row " + std::to_string(i + 1) + " has flag " + std::to_string(*r.flag) +
                           ", which is not an Integer");
        }
        // An extra value is refused where the format has no column for it, since leaving it out
        // would silently lose part of the query.
        if (format.catalog.queriesHaveLvExtra) {
            row.push_back(r.extra ? Value(*r.extra) : Value(Null{}));
        } else if (r.extra) {
            throw JetError("row " + std::to_string(i + 1) + " has an LvExtra value (" +
                           std::to_string(*r.extra) + "), which " + format.productName +
                           " files have no column for");
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Gives the rights on the objects of catalogObjectRows. The inheritable rows are those for Creator
// and Users on the Tables and Relationships containers. Tables 2, 4 and 5 have a row for Admin and
// one for Users; table 3, MSysACEs, has one for Admin only.
std::vector<std::vector<Value>> catalogAceRows(const Format& format) {
    const Bytes admin = storedSid(SidRole::Admin, format);
    const Bytes users = storedSid(SidRole::Users, format);
    const Bytes creator = storedSid(SidRole::Creator, format);
    return {
        aceRow(2, admin, kAcmSystemTableAdmin, false),
        aceRow(3, admin, kAcmSystemTableAdmin, false),
        aceRow(4, admin, kAcmSystemTableAdmin, false),
        aceRow(5, admin, kAcmRelationshipsTableAdmin, false),
        aceRow(kTablesContainerId, creator, kAcmContainerCreator, true),
        aceRow(kTablesContainerId, admin, kAcmContainerAdmin, false),
        aceRow(kRelationshipsContainerId, creator, kAcmContainerCreator, true),
        aceRow(kRelationshipsContainerId, admin, kAcmContainerAdmin, false),
        aceRow(kDatabasesContainerId, admin, kAcmDatabasesAdmin, false),
        aceRow(kDatabaseObjectId, admin, kAcmDatabaseAdmin, false),
        aceRow(kDatabaseObjectId, users, kAcmDatabaseUsers, false),
        aceRow(4, users, kAcmSystemTableUsers, false),
        aceRow(5, users, kAcmSystemTableUsers, false),
        aceRow(2, users, kAcmSystemTableUsers, false),
        aceRow(kTablesContainerId, users, kAcmTablesUsers, true),
        aceRow(kRelationshipsContainerId, users, kAcmRelationshipsUsers, true),
    };
}

// Admin and Users get the same rights on a new table. The id must be the one given to
// tableObjectRow.
std::vector<std::vector<Value>> tableAceRows(int32_t id, const Format& format) {
    return {aceRow(id, storedSid(SidRole::Admin, format), kAcmUserTable, false),
            aceRow(id, storedSid(SidRole::Users, format), kAcmUserTable, false)};
}

// Uses the values that Creator and Users have on the Relationships container, but as rows that are
// not inheritable. A change to either constant affects the container and each new relationship
// alike.
std::vector<std::vector<Value>> relationshipAceRows(int32_t id, const Format& format) {
    return {aceRow(id, storedSid(SidRole::Admin, format), kAcmContainerCreator, false),
            aceRow(id, storedSid(SidRole::Users, format), kAcmRelationshipsUsers, false)};
}

namespace {

// MSysObjects.Flags of the ACE catalogue tables: system, and for the templates two more bits
// whose meaning is unknown (0x00030000), as Access sets them.
constexpr int32_t kComplexColumnsFlags = kSystemObjectFlags;
constexpr int32_t kComplexTemplateFlags = int32_t(0x80030000);

// The hidden-table templates: the kind each names and the columns of its values.
struct ComplexTemplate {
    const char* name;
    ColumnType type;
    // Needed for the text template only, 0 for the others.
    uint16_t length;
};
// Both aceCatalogTables and isSystemTableName walk this list, so a new entry is created as a table
// and has its name reserved at once.
constexpr ComplexTemplate kComplexTemplates[] = {
    {"MSysComplexType_UnsignedByte", ColumnType::Byte, 0},
    {"MSysComplexType_Short", ColumnType::Integer, 0},
    {"MSysComplexType_Long", ColumnType::Long, 0},
    {"MSysComplexType_IEEESingle", ColumnType::Single, 0},
    {"MSysComplexType_IEEEDouble", ColumnType::Double, 0},
    {"MSysComplexType_GUID", ColumnType::Guid, 0},
    {"MSysComplexType_Decimal", ColumnType::Numeric, 0},
    {"MSysComplexType_Text", ColumnType::Text, 255},
};
// Kept apart from the list because an attachment has several columns, not a single Value.
constexpr const char* kAttachmentTemplate = "MSysComplexType_Attachment";
constexpr const char* kComplexColumnsTable = "MSysComplexColumns";

}  // namespace

// Returns nothing for a format without complex columns. Otherwise the result starts with
// MSysComplexColumns, followed by the templates for single values and then the one for
// attachments.
std::vector<CatalogTable> aceCatalogTables(const Format& format) {
    std::vector<CatalogTable> out;
    if (!format.has.complexColumns) {
        return out;
    }
    {
        TableDesign complexColumns;
        complexColumns.name = kComplexColumnsTable;
        // The autonumber is added as the last column, at position 4, where IdxID expects it.
        ColumnDesign id = col("ComplexID", ColumnType::Long);
        id.autoIncrement = true;
        complexColumns.columns = {
            col("ColumnName", ColumnType::Text, 255), col("ComplexTypeObjectID", ColumnType::Long),
            col("FlatTableID", ColumnType::Long), col("ConceptualTableID", ColumnType::Long), id};
        CatalogTable t{TableLayout::build(complexColumns, format, true), {}, kComplexColumnsFlags};
        t.layout.userTableType = true;
        // All three indexes skip nulls and require a value. Only ComplexID is unique as well: a
        // table with two complex columns has two rows with the same ConceptualTableID.
        const uint8_t keyFlags = kIndexIgnoreNulls | kIndexRequired;
        t.indexes.push_back(index("IdxID", {4}, {key(ColumnType::Long, "ComplexID")},
                                  kIndexUnique | keyFlags, kLogicalIndexPrimaryKey));
        t.indexes.push_back(index("IdxConceptualTableID", {3},
                                  {key(ColumnType::Long, "ConceptualTableID")}, keyFlags,
                                  kLogicalIndexNormal));
        t.indexes.push_back(index("IdxFlatTableID", {2}, {key(ColumnType::Long, "FlatTableID")},
                                  keyFlags, kLogicalIndexNormal));
        out.push_back(std::move(t));
    }
    auto templateTable = [&](const char* name, std::vector<ColumnDesign> columns, uint8_t ext) {
        TableDesign wanted;
        wanted.name = name;
        wanted.columns = std::move(columns);
        CatalogTable t{TableLayout::build(wanted, format), {}, kComplexTemplateFlags};
        // The extra bits are added to those the layout already set, on every column of the
        // template. Passing 0 changes nothing.
        for (auto& c : t.layout.columns) {
            c.extFlags |= ext;
        }
        out.push_back(std::move(t));
    };
    for (const ComplexTemplate& k : kComplexTemplates) {
        templateTable(k.name, {col("Value", k.type, k.length)}, 0);
    }
    templateTable(kAttachmentTemplate,
                  {col("FileURL", ColumnType::Memo), col("FileName", ColumnType::Text, 255),
                   col("FileType", ColumnType::Text, 255), col("FileData", ColumnType::Ole),
                   col("FileTimeStamp", ColumnType::DateTime), col("FileFlags", ColumnType::Long)},
                  kColumnExtAttachment);
    return out;
}

// Carries an explicit complexId for the autonumber column, so no number is generated for it when
// the row is encoded.
std::vector<Value> complexColumnRow(const std::string& column, int32_t templateId, int32_t flatPage,
                                    int32_t tablePage, int32_t complexId) {
    // In the order of MSysComplexColumns' columns above.
    return {column, templateId, flatPage, tablePage, complexId};
}

// The page of the table definition serves as the object id, so it must be known before this row is
// made. The owner is left null, unlike in the rows of the four basic system tables.
std::vector<Value> catalogTableObjectRow(const CatalogTable& t, uint32_t tdefPage) {
    return objectRow(int32_t(tdefPage), kTablesContainerId, t.layout.name, kObjectTypeTable,
                     catalogDate(), Null{}, t.objectFlags, Null{});
}

// Takes the same page number as catalogTableObjectRow, as that is the object id the rights refer
// to. The rights equal those of MSysObjects.
std::vector<std::vector<Value>> catalogTableAceRows(uint32_t tdefPage, const Format& format) {
    return {
        aceRow(int32_t(tdefPage), storedSid(SidRole::Admin, format), kAcmSystemTableAdmin, false),
        aceRow(int32_t(tdefPage), storedSid(SidRole::Users, format), kAcmSystemTableUsers, false)};
}

// Compares without regard to ASCII case, so msysobjects is recognised too. The names for complex
// columns count only in formats that have them; elsewhere MSysComplexColumns is an ordinary name.
bool isSystemTableName(const std::string& name, const Format& format) {
    const std::string wanted = asciiLowerCase(name);
    // Turns each number into an enumerator, so the values of SystemTable must run from 0 without
    // gaps and kSystemTableCount must grow with them.
    for (int t = 0; t < kSystemTableCount; ++t) {
        if (wanted == asciiLowerCase(systemTableName(SystemTable(t)))) {
            return true;
        }
    }
    if (!format.has.complexColumns) {
        return false;
    }
    if (wanted == asciiLowerCase(kComplexColumnsTable) ||
        wanted == asciiLowerCase(kAttachmentTemplate)) {
        return true;
    }
    for (const ComplexTemplate& k : kComplexTemplates) {
        if (wanted == asciiLowerCase(k.name)) {
            return true;
        }
    }
    return false;
}

}  // namespace velunder::jet
