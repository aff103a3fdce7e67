/*
 * Maps the numeric object types of the catalogue to an `ObjectKind`, and turns kinds and raw types
 * into English words. Both name functions return string literals, so callers own nothing.
 */
#include "jet/database/Catalog.h"
#include "jet/database/ObjectTypes.h"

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
        // Leaves the switch for the return below it, which also answers for a value outside the
        // enum.
        case ObjectKind::Other:
            break;
    }
    return "other";
}

ObjectKind classifyObject(int16_t type, uint32_t flags) {
    switch (type) {
        case kObjTable:
            // The mask has two bits, 0x80000000 and 0x2, and either one makes a system table. The
            // flags are not looked at for other types.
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

const char* objectTypeName(int16_t type) {
    // Access's own documents carry the high bit; the low bits say which kind.
    switch (static_cast<uint16_t>(type)) {
        case 1:
            return "table";
        case 2:
            return "database";
        case 3:
            return "container";
        case 4:
            return "linked ODBC table";
        case 5:
            return "saved query";
        case 6:
            return "linked table";
        case 8:
            return "relationship";
        case 0x8000:
            return "form";
        case 0x8002:
            return "macro";
        case 0x8004:
            return "report";
        case 0x8007:
            return "module";
        case 0x800A:
            return "Access document (type 0x800A)";
        case 0x800B:
            return "summary information document";
        case 0x800C:
            return "data access page";
        default:
            // A type without a name, such as 7, gives null, unlike `objectKindName`; check before
            // making a string of it.
            return nullptr;
    }
}

}  // namespace velunder::jet
