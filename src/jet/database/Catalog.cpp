#include "jet/database/Catalog.h"

namespace velunder::jet {

const char* objectKindName(ObjectKind k) {
    switch (k) {
        case ObjectKind::Table:
            return "table";
        case ObjectKind::SystemTable:
            return "system table";
        case ObjectKind::LinkedTable:
            return "linked table";
        case ObjectKind::Query:
            return "query";
        case ObjectKind::Other:
            break;
    }
    return "other";
}

ObjectKind classifyObject(int16_t type, uint32_t flags) {
    switch (type) {
        case kObjTable:
            return (flags & kObjSystemFlags) ? ObjectKind::SystemTable : ObjectKind::Table;
        case kObjLinkedOdbc:
        case kObjLinked:
            return ObjectKind::LinkedTable;
        case kObjQuery:
            return ObjectKind::Query;
        default:
            return ObjectKind::Other;
    }
}

}  // namespace velunder::jet
