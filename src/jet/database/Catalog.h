#pragma once

// The catalogue: the rows of MSysObjects (whose definition is always on page 2), each told
// apart as a user table, a system table, a linked table, a saved query or something else.
// Layout: docs/format.md#the-catalogue

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/Value.h"

namespace velunder::jet {

constexpr uint32_t kCatalogTdefPage = 2;
constexpr int32_t kTablesContainerId = 0x0F000001;

enum class ObjectKind { Table, SystemTable, LinkedTable, Query, Other };

const char* objectKindName(ObjectKind k);

struct CatalogEntry {
    int32_t id = 0;  // for tables: the page of the definition
    int32_t parentId = 0;
    std::string name;
    int16_t type = 0;
    uint32_t flags = 0;
    ObjectKind kind = ObjectKind::Other;
    Bytes lvProp;  // the object's stored properties, empty when none
};

// Jet's object types (MSysObjects.Type) and the flags that mark system objects.
constexpr int16_t kObjTable = 1;
constexpr int16_t kObjLinkedOdbc = 4;
constexpr int16_t kObjQuery = 5;
constexpr int16_t kObjLinked = 6;
constexpr uint32_t kObjSystemFlags = 0x80000002u;

ObjectKind classifyObject(int16_t type, uint32_t flags);

}  // namespace velunder::jet
