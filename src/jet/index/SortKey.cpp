/*
 * Builds index keys as byte strings, with each column's direction already worked into the bytes.
 * makeIndexKey appends the columns one after another through appendKeyColumn, which writes a flag
 * byte and then the value. Text goes through putText, which picks the encoding the sort order
 * needs and hands over to the collation code; other types but yes/no go to appendValueKey.
 */
#include "jet/index/SortKey.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "jet/format/JetError.h"
#include "jet/text/Collation.h"
#include "jet/value/KeyValue.h"

namespace velunder::jet {
namespace {

[[noreturn]] void wrongValue(const KeyColumn& col, const char* what) {
    throw JetError(fmt::format("index column \"{}\" ({}): expected {} value for its key", col.name,
                               columnTypeName(col.type), what));
}

// The result refers into `v`, so the value must outlive its use.
template <typename T>
const T& expect(const KeyColumn& col, const Value& v, const char* what) {
    if (const T* p = std::get_if<T>(&v)) {
        return *p;
    }
    wrongValue(col, what);
}

void putText(Bytes& key, const KeyColumn& col, const std::string& text, bool ascending,
             TextSortOrder order, const ConvertedText* converted) {
    // One unit more than is indexed, so that truncation happens where the collation decides.
    try {
        // The first two orders work on UTF-16 units, the remaining case on cp1252 bytes. A ready
        // conversion is taken only when it has the form needed; otherwise the text is converted
        // here.
        if (order == TextSortOrder::General || order == TextSortOrder::General2010) {
            std::array<char16_t, kMaxIndexedTextChars + 1> units;
            size_t n = 0;
            if (converted != nullptr && converted->utf16) {
                n = std::min(units.size(), converted->units.size());
                std::copy_n(converted->units.begin(), n, units.begin());
            } else {
                n = utf8ToUtf16Prefix(text, units);
            }
            const std::u16string_view view(units.data(), n);
            if (order == TextSortOrder::General) {
                appendGeneralTextKey(key, view, ascending);
            } else {
                appendGeneral2010TextKey(key, view, ascending);
            }
        } else {
            if (converted != nullptr && !converted->utf16) {
                appendGeneral97TextKey(
                    key,
                    converted->cp1252.first(
                        std::min(converted->cp1252.size(), size_t{kMaxIndexedTextChars + 1})),
                    ascending);
                return;
            }
            std::array<uint8_t, kMaxIndexedTextChars + 1> bytes;
            const size_t n = utf8ToCp1252Prefix(text, bytes);
            appendGeneral97TextKey(key, std::span<const uint8_t>(bytes.data(), n), ascending);
        }
    } catch (const JetError& e) {
        // The collation calls are not given the column, so its name is added to their errors here.
        throw JetError(e, fmt::format("text index column \"{}\": {}", col.name, e.message()));
    }
}

}  // namespace

void appendKeyColumn(Bytes& key, const KeyColumn& col, const Value& v, TextSortOrder order,
                     const ConvertedText* converted) {
    const bool asc = col.ascending;
    // Handled ahead of the null test, because a null yes/no is stored as no and never gets the
    // null flag.
    if (col.type == ColumnType::Boolean) {
        const bool yes = isNull(v) ? false : expect<bool>(col, v, "a yes/no");
        key.push_back(asc ? kKeyAscendingValue : kKeyDescendingValue);
        // Ascending, yes gives 0x00 and no gives 0xFF, so yes sorts first; descending swaps the
        // two.
        key.push_back((yes == asc) ? 0x00 : 0xFF);
        return;
    }
    if (!isIndexableType(col.type)) {
        throw JetError(fmt::format("index column \"{}\": a {} column cannot be indexed", col.name,
                                   columnTypeName(col.type)));
    }
    if (isNull(v)) {
        key.push_back(asc ? kKeyAscendingNull : kKeyDescendingNull);
        return;
    }
    const size_t flagAt = key.size();
    key.push_back(asc ? kKeyAscendingValue : kKeyDescendingValue);
    switch (col.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            // An order set on the column itself wins over the one passed in.
            putText(key, col, expect<std::string>(col, v, "a text"), asc,
                    col.textOrder.value_or(order), converted);
            break;
        default:
            try {
                appendValueKey(key, col.type, v, asc, col.name);
            } catch (const JetError&) {
                // Cuts off the flag and whatever was appended of the value, so the key is again as
                // it was before this column.
                key.resize(flagAt);
                throw;
            }
    }
}

Bytes makeIndexKey(std::span<const KeyColumn> columns, std::span<const Value> values,
                   TextSortOrder order) {
    // The loop reads values by column number, so a shorter list would be read past its end.
    if (columns.size() != values.size()) {
        throw JetError(fmt::format("index key: {} values given for {} columns", values.size(),
                                   columns.size()));
    }
    Bytes key;
    for (size_t i = 0; i < columns.size(); ++i) {
        appendKeyColumn(key, columns[i], values[i], order);
    }
    return key;
}

}  // namespace velunder::jet
