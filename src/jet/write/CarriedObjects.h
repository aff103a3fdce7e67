#pragma once

// Taking objects of one file into a new one as that file has them: the catalogue entry with every
// column of MSysObjects (properties and Access's own data in Lv, LvModule and LvExtra included),
// its access rights, and for a table its rows. The copy uses it for what only Access reads
// (forms, reports, macros, modules, the hidden tables that store them) and for linked tables;
// anything that puts one file's objects into another can.
// Layout: docs/format.md#carrying-objects-between-files

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jet/database/Database.h"
#include "jet/write/DatabaseWriter.h"

namespace velunder::jet {

class CatalogCarrier {
  public:
    // Reads the whole catalogue and the access rights of `source` once.
    CatalogCarrier(const Database& source, const Format& target);

    // The MSysObjects row of object `id` in a new file's column order, its security IDs in the
    // target's form; a column the source lacks is Null. Throws JetError for an unknown id.
    std::vector<Value> objectRow(int32_t id) const;
    // Its MSysACEs rows (ObjectId, SID, ACM, FInheritable), SIDs in the target's form.
    std::vector<std::vector<Value>> aceRows(int32_t id) const;

    // Adds object `entry` to `writer` as the source has it. `properties` replaces its LvProp
    // when given (another format's encoding).
    void carryObject(const CatalogEntry& entry, DatabaseWriter& writer,
                     const std::optional<Bytes>& properties = std::nullopt) const;

    // Creates table `entry` of the source in `writer` with its columns, indexes, flags and
    // catalogue entry, and returns its handle; its rows are appended by the caller.
    size_t carryTable(const CatalogEntry& entry, DatabaseWriter& writer) const;

  private:
    Bytes targetSid(const Bytes& stored) const;

    const Database& source_;
    const Format& target_;
    std::map<int32_t, std::vector<Value>> rows_;
    std::map<int32_t, std::vector<std::vector<Value>>> aces_;
    std::array<uint8_t, 2> sourceMask_{};
};

}  // namespace velunder::jet
