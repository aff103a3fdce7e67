#pragma once

// The system catalogue of a new database as ADOX creates it: the tables MSysObjects, MSysACEs,
// MSysQueries and MSysRelationships with their indexes, the container and database rows, and the
// security rows (owners and access-control entries) of every object.
// Layout: docs/format.md#the-catalogue

#include <cstdint>
#include <string>
#include <vector>

#include "jet/database/Catalog.h"
#include "jet/database/SavedQuery.h"
#include "jet/format/Format.h"
#include "jet/format/Value.h"
#include "jet/write/TableAppender.h"
#include "jet/write/TableLayout.h"

namespace velunder::jet {

// Object ids of the catalogue: the root, the containers (Tables: Catalog.h) and the database
// object.
inline constexpr int32_t kRootObjectId = 0x0F000000;
inline constexpr int32_t kDatabasesContainerId = 0x0F000002;
inline constexpr int32_t kRelationshipsContainerId = 0x0F000003;
inline constexpr int32_t kDatabaseObjectId = 0x10000000;

// MSysObjects.Type values.
inline constexpr int16_t kObjectTypeTable = 1;
inline constexpr int16_t kObjectTypeDatabase = 2;
inline constexpr int16_t kObjectTypeContainer = 3;

// The four system tables, in the order of their TDEF pages (2..5).
enum class SystemTable { Objects, Aces, Queries, Relationships };
inline constexpr int kSystemTableCount = 4;
const char* systemTableName(SystemTable t);

struct SystemTableDef {
    TableLayout layout;
    std::vector<IndexBuild> indexes;
};

SystemTableDef systemTableDef(SystemTable t, const Format& format);

// Places of MSysObjects' columns in a new file (systemTableDef's order): Id, ParentId, Name,
// Type, DateCreate, DateUpdate, Owner, Flags, Database, Connect, ForeignName, RmtInfoShort,
// RmtInfoLong, Lv, LvProp, LvModule, LvExtra.
inline constexpr size_t kObjectIdColumn = 0;
inline constexpr size_t kObjectParentColumn = 1;
inline constexpr size_t kObjectNameColumn = 2;
inline constexpr size_t kObjectTypeColumn = 3;
inline constexpr size_t kObjectOwnerColumn = 6;
inline constexpr size_t kObjectPropertiesColumn = 14;
inline constexpr size_t kObjectColumnCount = 17;

// Security IDs, as stored in the file.
enum class SidRole { Engine, Admin, Users, Creator };
Bytes storedSid(SidRole role, const Format& format);

// MSysObjects rows of the fixed objects (containers, database, system tables), in ADOX's order.
std::vector<std::vector<Value>> catalogObjectRows(const Format& format);
// The MSysObjects row of a user table, or of a hidden table kept like one (`flags`).
std::vector<Value> tableObjectRow(int32_t id, const std::string& name, double created,
                                  Bytes properties, const Format& format, int32_t flags = 0);
// The MSysObjects row of a relationship.
std::vector<Value> relationshipObjectRow(int32_t id, const std::string& name, double created,
                                         const Format& format);
// The MSysObjects row of a saved query (Type 5) and its MSysQueries rows, in the order given.
// Each row's Order is its place among the query's rows of the same attribute, from 1, as four
// big-endian bytes. Throws JetError for a row whose LvExtra the format has no column for.
std::vector<Value> queryObjectRow(int32_t id, const std::string& name, double created,
                                  int32_t flags, Bytes properties, const Format& format);
std::vector<std::vector<Value>> queryRowsOf(int32_t id, const std::vector<QueryRow>& rows,
                                            const Format& format);
// MSysACEs rows of the fixed objects, in ADOX's order.
std::vector<std::vector<Value>> catalogAceRows(const Format& format);
// MSysACEs rows of a user table: full rights for the Admin user and the Users group.
std::vector<std::vector<Value>> tableAceRows(int32_t id, const Format& format);

// MSysACEs rows of a relationship: those the Relationships container hands down, the Admin user
// taking the Creator's rights.
std::vector<std::vector<Value>> relationshipAceRows(int32_t id, const Format& format);

// The catalogue tables the ACE versions add to the four: MSysComplexColumns, which lists the
// complex columns, and the templates of their hidden tables (MSysComplexType_...), as Access
// 2007 and later make them in every new file. Empty for the older versions.
struct CatalogTable {
    TableLayout layout;
    std::vector<IndexBuild> indexes;
    int32_t objectFlags = 0;  // MSysObjects.Flags
};
std::vector<CatalogTable> aceCatalogTables(const Format& format);
// The MSysObjects row of such a table, whose definition is on page `tdefPage`.
std::vector<Value> catalogTableObjectRow(const CatalogTable& t, uint32_t tdefPage);
// Its MSysACEs rows: the rights the system tables have.
std::vector<std::vector<Value>> catalogTableAceRows(uint32_t tdefPage, const Format& format);

// The row of MSysComplexColumns that names complex column `column` (its id `complexId`) of the
// table on page `tablePage`, the hidden table on `flatPage` holding its values and the template
// table (object `templateId`) whose name says their kind.
std::vector<Value> complexColumnRow(const std::string& column, int32_t templateId, int32_t flatPage,
                                    int32_t tablePage, int32_t complexId);

// Whether `name` is taken by the catalogue of `format` (compared case-insensitively, as Jet
// does).
bool isSystemTableName(const std::string& name, const Format& format);

}  // namespace velunder::jet
