#pragma once

// Index keys: the bytes an index entry holds for the values of its columns, compared as
// unsigned byte strings. Each column contributes a flag byte (value or null, ascending or
// descending) and, unless null, its value encoded so that byte order equals value order.
// Layout: docs/format.md#sort-keys

#include <optional>
#include <span>
#include <string>

#include "jet/format/Format.h"
#include "jet/format/Value.h"

namespace velunder::jet {

// One column of an index as the key needs it. `name` only serves error messages.
struct KeyColumn {
    ColumnType type = ColumnType::Long;
    bool ascending = true;
    std::string name;
    // Text: the column's own sort order, where its descriptor names one (Access 2007 and
    // later); otherwise the order given for the whole key holds.
    std::optional<TextSortOrder> textOrder;
};

// Column flag bytes of a key.
inline constexpr uint8_t kKeyAscendingValue = 0x7F;
inline constexpr uint8_t kKeyDescendingValue = 0x80;
inline constexpr uint8_t kKeyAscendingNull = 0x00;
inline constexpr uint8_t kKeyDescendingNull = 0xFF;

// A text value already converted for its row, whole: UTF-16 units (files that store UTF-16) or
// code page 1252 bytes (Access 97).
struct ConvertedText {
    bool utf16 = true;
    std::span<const uint16_t> units;
    std::span<const uint8_t> cp1252;
};

// Appends one column's part of a key. Text is UTF-8; in Access 97 order it is first brought to
// code page 1252 (a character that page lacks is refused). `converted`, when given, is that text
// already in the form the sort order reads, which then is not converted again. Booleans are never
// null (a null reads as No). Throws JetError naming the column when the value does not fit the
// column type, or when an Access 97 text holds one of the few byte sequences whose key is not
// known.
void appendKeyColumn(Bytes& key, const KeyColumn& column, const Value& value, TextSortOrder order,
                     const ConvertedText* converted = nullptr);

// The whole key of one row: the columns' parts in index order. `values` follow `columns`.
Bytes makeIndexKey(std::span<const KeyColumn> columns, std::span<const Value> values,
                   TextSortOrder order);

// Text helpers the key encoder needs; other code may use them too.
std::u16string utf8ToUtf16(std::string_view utf8);
// The first `out.size()` UTF-16 units of a UTF-8 text (a pair may be cut); returns the count.
size_t utf8ToUtf16Prefix(std::string_view utf8, std::span<char16_t> out);
// Likewise for code page 1252 bytes.
size_t utf8ToCp1252Prefix(std::string_view utf8, std::span<uint8_t> out);
// Code page 1252 bytes of a UTF-8 text; bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D stand for
// U+0081... (as Windows maps them). Throws JetError naming the first character it cannot hold.
std::string utf8ToCp1252(std::string_view utf8);

}  // namespace velunder::jet
