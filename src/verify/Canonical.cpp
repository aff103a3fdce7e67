/*
 * Gives an Access value and its server counterpart one common text, so that equal values match
 * whatever type each side stores them in. A value class is chosen from the Access type and, for
 * extended dates, from the server column too. That class then steers both sides: canonicalSql
 * builds the expression the server evaluates, and appendCanonical writes the text for the value
 * read from Access. The two forms must stay in step: a change to one without the other makes equal
 * values differ.
 */
#include "verify/Canonical.h"

#include <type_traits>

#include "common/Decimal.h"
#include "common/NumberText.h"
#include "common/OleDate.h"
#include "jet/api/Values.h"
#include "mysql/Quote.h"

namespace velunder::verify {

namespace {

// Without trailing fraction zeros: 12.3400 and 12.34 are one value.
void appendDecimal(std::string& out, Decimal d) {
    // Stops at scale 0 so that zeros of the whole part stay: 100.0000 is magnitude 1000000 at
    // scale 4 and ends as 100 at scale 0, not as 1.
    while (d.scale > 0 && d.magnitude % 10 == 0) {
        d.magnitude /= 10;
        --d.scale;
    }
    // Zero has one form, without a sign, so a negative zero matches a plain one.
    if (d.magnitude == 0) {
        d.negative = false;
    }
    out += d.toString();
}

// Character sets whose text is compared without conversion. ASCII belongs here because its bytes
// are the same in UTF-8; an empty name also means no conversion.
bool isUtf8(const std::string& charset) {
    return charset.empty() || charset == "utf8mb4" || charset == "utf8mb3" || charset == "utf8" ||
           charset == "ascii";
}

}  // namespace

ValueClass valueClassOf(jet::ColumnType type) {
    using jet::ColumnType;
    switch (type) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::BigInt:
        case ColumnType::Currency:
        case ColumnType::Numeric:
            return ValueClass::Number;
        case ColumnType::Single:
        case ColumnType::Double:
            return ValueClass::Floating;
        case ColumnType::DateTime:
            return ValueClass::DateTime;
        case ColumnType::Binary:
        case ColumnType::Ole:
            return ValueClass::Bytes;
        case ColumnType::DateTimeExt:
            return ValueClass::ExactDateTime;
        case ColumnType::Text:
        case ColumnType::Memo:
        case ColumnType::Guid:
            return ValueClass::Text;
        case ColumnType::Complex:
            return ValueClass::Number;  // where kept, the id of the row's values
    }
    // Reached only by a type that no case lists.
    return ValueClass::Bytes;
}

// Only an extended date depends on the server column. Against datetime(6) it stays exact; against
// datetime without fractions, or a column of another type, it drops to DateTime, which makes
// appendCanonical round the Access value to the second instead of comparing digits the column
// lacks.
ValueClass pairClassOf(jet::ColumnType type, const ServerColumn& column) {
    const ValueClass c = valueClassOf(type);
    if (c != ValueClass::ExactDateTime) {
        return c;
    }
    const std::string& t = column.dataType;
    const bool timeType = t == "datetime" || t == "timestamp" || t == "time";
    return timeType && column.fractionDigits > 0 ? ValueClass::ExactDateTime : ValueClass::DateTime;
}

std::string canonicalSql(ValueClass c, const ServerColumn& column) {
    const std::string q = mysql::quoteIdentifier(column.name);
    const std::string& t = column.dataType;
    switch (c) {
        case ValueClass::Text:
            return isUtf8(column.charset) ? q : "CONVERT(" + q + " USING utf8mb4)";
        case ValueClass::Bytes:
            // A spatial value as the file keeps it: its well-known binary form.
            if (t == "geometry" || t == "point" || t == "linestring" || t == "polygon" ||
                t == "multipoint" || t == "multilinestring" || t == "multipolygon" ||
                t == "geometrycollection") {
                return "ST_AsBinary(" + q + ")";
            }
            return q;
        case ValueClass::Number:
            if (t == "decimal" && column.scale > 0) {
                // Zeros go first, then the point they leave bare: 10.00 becomes "10." and then
                // "10". The scale check above matters, since a decimal without fraction digits
                // would lose real zeros, 100 becoming 1. This matches what appendDecimal writes.
                return "TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM " + q + "))";
            }
            if (t == "bit") {
                // A bit column is otherwise returned as raw bytes; the cast gives digits, so b'1'
                // matches the 1 written for a Yes/No value.
                return "CAST(" + q + " AS UNSIGNED)";
            }
            return q;
        case ValueClass::DateTime:
            // Fractions of a second round to the nearest second, as the export writes them.
            if (t == "datetime" || t == "timestamp") {
                // Adding half a second and then cutting the fraction off rounds: 12:00:00.6
                // becomes 12:00:01.1 and is printed as 12:00:01.
                return column.fractionDigits == 0
                           ? q
                           : "DATE_FORMAT(" + q +
                                 " + INTERVAL 500000 MICROSECOND, '%Y-%m-%d %H:%i:%s')";
            }
            if (t == "date") {
                // Midnight is added because the Access side writes a time with each date.
                return "CONCAT(" + q + ", ' 00:00:00')";
            }
            if (t == "time") {
                // That far from day zero, 1899-12-30: a time past a day or below zero too.
                const std::string since = "ADDTIME(CAST('1899-12-30' AS DATETIME), " + q + ")";
                // For example, 25:30:00 gives 1899-12-31 01:30:00, and -01:00:00 gives 1899-12-29
                // 23:00:00.
                return column.fractionDigits == 0 ? since
                                                  : "DATE_FORMAT(ADDTIME(" + since +
                                                        ", '00:00:00.5'), '%Y-%m-%d %H:%i:%s')";
            }
            return q;
        case ValueClass::Floating:
            // MySQL prints a float column with about six digits; as a double it shows the value in
            // full, which matches appendCanonical widening a single to double before writing it.
            return "CAST(" + q + " AS DOUBLE)";
        case ValueClass::ExactDateTime:
            // Six digits of a second and the seventh, which MySQL does not keep, as 0.
            if (t == "time") {
                return "CONCAT('1899-12-30 ', TIME_FORMAT(" + q + ", '%H:%i:%s.%f'), '0')";
            }
            return "CONCAT(DATE_FORMAT(" + q + ", '%Y-%m-%d %H:%i:%s.%f'), '0')";
    }
    return q;
}

void appendFloating(std::string& out, double value) {
    if (value == 0) {
        out += '0';  // also -0, which the server prints as 0
        return;
    }
    appendNumber(out, value);
}

namespace {

// Date/Time Extended to the nearest second, in the date/time form.
void appendToTheSecond(std::string& out, const jet::DateTimeExt& v) {
    int64_t days = v.days;
    // There are 10,000,000 ticks in a second, so half a second or more rounds up.
    uint32_t seconds = v.seconds + (v.ticks >= 5'000'000 ? 1 : 0);
    // Rounding up from 23:59:59 gives second 86400, which is midnight of the next day.
    if (seconds == 86400) {
        seconds = 0;
        ++days;
    }
    const std::string exact = formatExtendedDateTime(days, seconds, 0);
    out.append(exact, 0, exact.size() - 8);  // without ".0000000"
}

}  // namespace

// Returns false for NULL and leaves `out` untouched; an empty string returns true with nothing
// appended, which keeps the two apart. Text is appended, so a caller reusing a buffer clears it
// first. The class matters only for extended dates; every other value is written according to its
// own stored type.
bool appendCanonical(std::string& out, const jet::Value& value, ValueClass as) {
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, jet::Null>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                // Tested before the integer branches, because bool is an integral type too.
                out += v ? '1' : '0';
            } else if constexpr (std::is_floating_point_v<T>) {
                appendFloating(out, static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, int64_t>) {
                // Has its own branch because the cast to int below would cut off large values.
                appendNumber(out, v);
            } else if constexpr (std::is_integral_v<T>) {
                appendNumber(out, static_cast<int>(v));
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                // The stored integer counts ten-thousandths: 123400 is 12.3400, written as 12.34.
                appendDecimal(out, Decimal::fromInt64(v.scaled, 4));
            } else if constexpr (std::is_same_v<T, jet::StoredDecimal>) {
                appendDecimal(out, jet::exactDecimal(v));
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                if (auto civil = fromOleDate(v.days)) {
                    out += formatDateTime(*civil);
                } else {
                    // Outside the calendar: no server value can equal it.
                    out += "days ";
                    appendNumber(out, v.days);
                }
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += v;
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                out += jet::guidText(v);
            } else if constexpr (std::is_same_v<T, jet::DateTimeExt>) {
                if (as == ValueClass::ExactDateTime) {
                    out += formatExtendedDateTime(v.days, v.seconds, v.ticks);
                } else {
                    appendToTheSecond(out, v);
                }
            } else if constexpr (std::is_same_v<T, jet::ComplexId>) {
                appendNumber(out, v.id);  // the id its values are linked by, as the copy keeps it
            } else {
                static_assert(std::is_same_v<T, jet::Bytes>);
                out.append(reinterpret_cast<const char*>(v.data()), v.size());
            }
            return true;
        },
        value);
}

}  // namespace velunder::verify
