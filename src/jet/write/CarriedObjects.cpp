/*
 * Carries catalogue entries from a source database into a new file along with their MSysACEs rows.
 * The constructor reads both system tables once into maps keyed by object id, and learns the mask
 * on the source's SIDs. The const methods then hand out copies with the SIDs masked for the
 * target, and the carry methods pass these to the writer.
 */
#include "jet/write/CarriedObjects.h"

#include "jet/format/JetError.h"
#include "jet/write/DatabaseCopy.h"
#include "jet/write/SystemCatalog.h"

namespace velunder::jet {

namespace {

// MSysObjects' columns in a new file's order (SystemCatalog's kObject*Column places).
constexpr const char* kObjectColumns[kObjectColumnCount] = {
    "Id",          "ParentId", "Name",     "Type",     "DateCreate",  "DateUpdate",
    "Owner",       "Flags",    "Database", "Connect",  "ForeignName", "RmtInfoShort",
    "RmtInfoLong", "Lv",       "LvProp",   "LvModule", "LvExtra"};
// The order is relied on by index: place 0 is the key the rows are grouped under, and place 1 is
// the SID that aceRows masks again.
constexpr const char* kAceColumns[] = {"ObjectId", "SID", "ACM", "FInheritable"};

// The engine's security ID, which owns the system tables in every file.
constexpr std::array<uint8_t, 2> kEngineSid{0x02, 0x03};

// Returns the position of the column with exactly this name, or -1 when the table lacks it, which
// the callers turn into Null values.
int columnOf(const TableDef& def, const char* name) {
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].name == name) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

CatalogCarrier::CatalogCarrier(const Database& source, const Format& target)
    : source_(source), target_(target) {
    TableDef objects = source.tableDef("MSysObjects");
    std::vector<int> at;
    for (const char* name : kObjectColumns) {
        at.push_back(columnOf(objects, name));
    }
    RowCursor cursor = source.rows(objects);
    std::vector<Value> row;
    while (cursor.next(row)) {
        // Starting from Nulls keeps every row at kObjectColumnCount values in the new file's
        // order, whichever columns the source has.
        std::vector<Value> ours(kObjectColumnCount, Null{});
        for (size_t i = 0; i < ours.size(); ++i) {
            if (at[i] >= 0) {
                ours[i] = row[size_t(at[i])];
            }
        }
        const auto* id = std::get_if<int32_t>(&ours[kObjectIdColumn]);
        // A row without a 32-bit integer id cannot be looked up later, so it is dropped; if an id
        // repeats, the last row wins.
        if (id) {
            rows_[*id] = std::move(ours);
        }
    }
    // Jet 4 and later store each SID XOR-ed with a mask of the file; the engine owns
    // MSysObjects, so its owner shows the mask.
    if (auto it = rows_.find(int32_t(kCatalogTdefPage)); it != rows_.end()) {
        // XOR-ing the stored owner with the known SID leaves the mask: a stored 52 13 against 02
        // 03 gives 50 10. This needs rows_ to be filled already, and an owner of another size
        // leaves sourceMask_ as it was.
        if (const auto* owner = std::get_if<Bytes>(&it->second[kObjectOwnerColumn]);
            owner && owner->size() == 2) {
            sourceMask_ = {uint8_t((*owner)[0] ^ kEngineSid[0]),
                           uint8_t((*owner)[1] ^ kEngineSid[1])};
        }
    }
    if (const CatalogEntry* acesEntry = source.findTable("MSysACEs")) {
        TableDef aces = source.tableDef(*acesEntry);
        std::vector<int> col;
        for (const char* name : kAceColumns) {
            col.push_back(columnOf(aces, name));
        }
        // Without ObjectId the rows cannot be tied to objects, so none are kept; any other absent
        // column just becomes Null.
        if (col[0] >= 0) {
            RowCursor acesRows = source.rows(aces);
            while (acesRows.next(row)) {
                const auto* id = std::get_if<int32_t>(&row[size_t(col[0])]);
                if (!id) {
                    continue;
                }
                std::vector<Value> ace;
                for (int c : col) {
                    ace.push_back(c >= 0 ? row[size_t(c)] : Value(Null{}));
                }
                aces_[*id].push_back(std::move(ace));
            }
        }
    }
}

Bytes CatalogCarrier::targetSid(const Bytes& stored) const {
    // Only the two-byte SIDs of the built-in accounts are known to be masked.
    if (stored.size() != 2) {
        return stored;
    }
    const auto& mask = target_.catalog.sidMask;
    // XOR undoes itself, so one step removes the source's mask and applies the target's. With
    // source mask 50 and target mask 30, a stored 52 becomes 02 and then 32.
    return Bytes{uint8_t(stored[0] ^ sourceMask_[0] ^ mask[0]),
                 uint8_t(stored[1] ^ sourceMask_[1] ^ mask[1])};
}

std::vector<Value> CatalogCarrier::objectRow(int32_t id) const {
    auto it = rows_.find(id);
    if (it == rows_.end()) {
        throw JetError("the catalogue has no object with id " + std::to_string(id));
    }
    // Works on a copy, as rows_ must keep the source's masking: masking the same SID twice would
    // spoil it on a second call.
    std::vector<Value> row = it->second;
    if (const auto* owner = std::get_if<Bytes>(&row[kObjectOwnerColumn])) {
        row[kObjectOwnerColumn] = targetSid(*owner);
    }
    return row;
}

// Unlike objectRow, an id with no rows is no error here and gives an empty list.
std::vector<std::vector<Value>> CatalogCarrier::aceRows(int32_t id) const {
    std::vector<std::vector<Value>> out;
    if (auto it = aces_.find(id); it != aces_.end()) {
        for (std::vector<Value> ace : it->second) {
            if (const auto* sid = std::get_if<Bytes>(&ace[1])) {
                ace[1] = targetSid(*sid);
            }
            out.push_back(std::move(ace));
        }
    }
    return out;
}

// `properties` has three cases: nullopt keeps the source's own bytes, an empty value stores Null,
// and anything else replaces them.
void CatalogCarrier::carryObject(const CatalogEntry& entry, DatabaseWriter& writer,
                                 const std::optional<Bytes>& properties) const {
    std::vector<Value> row = objectRow(entry.id);
    if (properties) {
        row[kObjectPropertiesColumn] = properties->empty() ? Value(Null{}) : Value(*properties);
    }
    writer.addCarriedObject(std::move(row), aceRows(entry.id));
}

// The table is created first because the writer's handle is needed to attach the source's
// catalogue row and ACE rows to it. The returned handle lets the caller go on with that table.
size_t CatalogCarrier::carryTable(const CatalogEntry& entry, DatabaseWriter& writer) const {
    TableDesign design = tableDesignOf(source_.tableDef(entry), source_.header().format(), target_);
    design.objectFlags = int32_t(entry.flags);
    const size_t handle = writer.createTable(design);
    writer.carryTableEntry(handle, objectRow(entry.id), aceRows(entry.id));
    return handle;
}

}  // namespace velunder::jet
