#pragma once

// The key form of each type an index can hold other than text (text keys follow the sort order
// of the file, see jet/text/Collation.h): the value's bytes laid out so that comparing keys as
// unsigned byte strings orders the values, inverted for a descending column.
// Layout: docs/format.md#sort-keys

#include <string_view>

#include "jet/format/Format.h"
#include "jet/format/Value.h"

namespace velunder::jet {

// Appends the key form of `v` (not null, not text, not Yes/No) for a column of `type`; the flag
// byte before it is the caller's. Throws JetError naming `column` when the value is not of the
// column's type or the type cannot be indexed.
void appendValueKey(Bytes& key, ColumnType type, const Value& v, bool ascending,
                    std::string_view column);

}  // namespace velunder::jet
