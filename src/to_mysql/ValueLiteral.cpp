#include "to_mysql/ValueLiteral.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "common/Exception.h"
#include "common/NumberText.h"
#include "common/OleDate.h"
#include "jet/api/Values.h"
#include "mysql/Quote.h"

namespace velunder {

void appendValueLiteral(std::string& out, const jet::Value& value, bool noBackslashEscapes) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, jet::Null>) {
                out += "NULL";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? '1' : '0';
            } else if constexpr (std::is_integral_v<T>) {
                appendNumber(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                if (!std::isfinite(v)) {
                    std::string text;
                    appendNumber(text, v);
                    throw EConvertError("The value " + text + " is not a number MySQL can store");
                }
                // A single is written as the double it equals exactly. Its own shortest text
                // can read back as a double past the single's range (3.4028235e+38 is above the
                // largest single), which the server refuses, or round twice; the exact double
                // is stored as the very same single.
                appendNumber(out, static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                jet::appendCurrencyText(out, v);
            } else if constexpr (std::is_same_v<T, jet::StoredDecimal>) {
                out += jet::decimalText(v);
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                auto civil = fromOleDate(v.days);
                if (!civil) {
                    throw EConvertError("The date/time value " + std::to_string(v.days) +
                                        " lies outside the calendar");
                }
                out += '\'';
                out += formatDateTime(*civil);
                out += '\'';
            } else if constexpr (std::is_same_v<T, std::string>) {
                mysql::appendStringLiteral(out, v, noBackslashEscapes);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                mysql::appendStringLiteral(out, jet::guidText(v), noBackslashEscapes);
            } else if constexpr (std::is_same_v<T, jet::DateTimeExt>) {
                const std::string text = formatExtendedDateTime(v.days, v.seconds, v.ticks);
                if (v.ticks % 10 != 0) {
                    throw EUnfitValue("The Date/Time Extended value " + text +
                                      " has a seventh fraction digit, which datetime(6) "
                                      "cannot hold; ");
                }
                out += '\'';
                out.append(text, 0, text.size() - 1);  // six fraction digits
                out += '\'';
            } else if constexpr (std::is_same_v<T, jet::ComplexId>) {
                // The id a row's complex values are linked by, kept where the table has no
                // primary key; the values themselves go to a table of their own.
                appendNumber(out, v.id);
            } else {
                static_assert(std::is_same_v<T, jet::Bytes>);
                // Escaped bytes are half the size of hex digits and quicker for the server to
                // read. The introducer makes the literal binary, so no byte is taken as text;
                // in UTF-8 no byte of a multi-byte sequence is a quote or a backslash, so the
                // server finds the literal's end as it was written.
                out += "_binary";
                mysql::appendStringLiteral(
                    out, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()),
                    noBackslashEscapes);
            }
        },
        value);
}

}  // namespace velunder
