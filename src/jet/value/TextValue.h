#pragma once

// The stored form of text in a Text or Memo column: UTF-16 (Jet 4 and later), in the compressed
// form where the column allows it, or code page 1252 (Jet 3); a Text column holds at most its
// length in characters (UTF-16 units, or code-page bytes).
// Layout: docs/format.md#values

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/Format.h"
#include "jet/value/FixedValue.h"

namespace velunder::jet {

struct TextColumn {
    ColumnType type = ColumnType::Text;  // Text or Memo
    uint16_t length = 255;               // Text: characters
    bool compressed = false;             // kept compressed where the text allows it
    bool unicode = true;                 // UTF-16; code page 1252 otherwise
};

// Stores `text` as a variable-length column keeps it, into `out`. For UTF-16 columns `units` is
// left holding the whole text in UTF-16 when `wantUnits` (an index key reads it from there), and
// is scratch otherwise. `where` names the column in a conversion error (JetError).
Refusal storeVarText(const TextColumn& column, std::string_view text, std::vector<uint8_t>& out,
                     std::vector<uint16_t>& units, bool wantUnits, const std::string& where);

// Stores `text` into the `column.length` characters at `at` of a fixed-length text column,
// padded with spaces, never compressed.
Refusal storeFixedText(const TextColumn& column, std::string_view text, uint8_t* at,
                       std::vector<uint16_t>& units, const std::string& where);

}  // namespace velunder::jet
