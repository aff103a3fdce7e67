/*
 * Gives a column type code its display label through a switch over string literals, so the
 * returned pointer is never null, needs no freeing and stays valid for the whole run.
 */
#include "jet/format/Value.h"

namespace velunder::jet {

const char* columnTypeName(ColumnType t) {
    switch (t) {
        case ColumnType::Boolean:
            return "Boolean";
        case ColumnType::Byte:
            return "Byte";
        case ColumnType::Integer:
            return "Integer";
        case ColumnType::Long:
            return "Long Integer";
        case ColumnType::Currency:
            return "Currency";
        case ColumnType::Single:
            return "Single";
        case ColumnType::Double:
            return "Double";
        case ColumnType::DateTime:
            return "DateTime";
        case ColumnType::Binary:
            return "Binary";
        case ColumnType::Text:
            return "Text";
        case ColumnType::Ole:
            return "OLE";
        case ColumnType::Memo:
            return "Memo";
        case ColumnType::Guid:
            return "Replication ID";
        case ColumnType::Numeric:
            return "Numeric";
    }
    // Reachable: an enum over uint8_t can hold a byte that matches no case, such as 0x0D.
    return "Unknown";
}

}  // namespace velunder::jet
