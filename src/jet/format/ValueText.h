#pragma once

// The text forms of the engine's values, kept in one place for every layer that shows or writes
// them: the export, the MySQL literals, the ADO layer's variants, the verify digests and the
// engine's own messages. Every form is exact; no value passes through a double on its way to
// text. Dates have theirs beside the calendar arithmetic in common/OleDate.h.

#include <optional>
#include <string>
#include <string_view>

#include "common/Decimal.h"
#include "jet/format/Value.h"

namespace velunder::jet {

// "{00112233-4455-6677-8899-AABBCCDDEEFF}": the bytes in order, upper-case hex, in braces.
std::string guidText(const Guid& g);
// Reads that form, the braces optional and the hex digits of either case; nothing for any other
// text.
std::optional<Guid> parseGuid(std::string_view text);

// The exact decimal of a stored numeric value (a zero is never negative), and back.
velunder::Decimal exactDecimal(const StoredDecimal& d);
StoredDecimal storedDecimal(const velunder::Decimal& d);

// Plain text with exactly the value's scale in decimals ("-12.50"); a zero keeps no sign.
inline std::string decimalText(const StoredDecimal& d) {
    return exactDecimal(d).toString();
}

// Currency with exactly 4 decimals ("-12.3400", "0.0000"), appended to `out`.
void appendCurrencyText(std::string& out, Currency c);

}  // namespace velunder::jet
