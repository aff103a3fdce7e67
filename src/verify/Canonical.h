#pragma once

// The canonical form in which both sides of a copy present a value before it is digested. It is
// the form the export writes (exact decimals, dates to the second, bytes as they are, text as
// UTF-8) with the changes the conversions make on purpose folded in, so a correct copy in either
// direction gives equal digests:
//   - numbers: exact decimal text without trailing fraction zeros, so Yes/No is 1/0 and currency
//     (4 decimals), decimal(p,s) and Access 97's currency for a decimal all read alike;
//   - single and double: the shortest text of the exact binary value, read from the server as a
//     double, so a float column is compared by its stored value, not the 6 digits it prints;
//   - date/time: "YYYY-MM-DD HH:MM:SS", a date at midnight and a time as that far from
//     1899-12-30 00:00:00 (past a day, or before it) as the conversion stores them;
//   - text: UTF-8, a replication ID as its "{...}" text, a bigint held as text as its digits;
//   - NULL: no value at all (it is counted apart from the empty text).
// The class of a column pair comes from the Access column's type; the server side picks the SQL
// that brings its column's type to that class.

#include <string>

#include "jet/api/Values.h"

namespace velunder::verify {

// ExactDateTime: "YYYY-MM-DD HH:MM:SS.fffffff", where both sides keep digits of a second (Date/Time
// Extended against a datetime, timestamp or time with a fraction); Date/Time Extended against a
// column without one is folded to the second (DateTime), as every other date is.
enum class ValueClass { Text, Bytes, Number, DateTime, Floating, ExactDateTime };

ValueClass valueClassOf(jet::ColumnType type);

// What the server's catalogue says about a column (information_schema.COLUMNS).
struct ServerColumn {
    std::string name;
    std::string dataType;    // DATA_TYPE, lower case: "int", "decimal", "varchar", ...
    int scale = 0;           // NUMERIC_SCALE
    int fractionDigits = 0;  // DATETIME_PRECISION
    std::string charset;     // CHARACTER_SET_NAME; empty for columns that hold no text
};

// The class a file column of `type` and a server column are compared in.
ValueClass pairClassOf(jet::ColumnType type, const ServerColumn& column);

// SQL that yields the canonical text of the column for a value class (NULL stays NULL). For the
// floating class it yields the exact double, which the client brings to the canonical text.
std::string canonicalSql(ValueClass c, const ServerColumn& column);

// Appends the canonical bytes of a stored Access value in class `as` (which matters only for
// Date/Time Extended; otherwise the value's type tells its class); false, and nothing appended,
// for NULL.
bool appendCanonical(std::string& out, const jet::Value& value,
                     ValueClass as = ValueClass::ExactDateTime);

// The canonical text of a floating value.
void appendFloating(std::string& out, double value);

}  // namespace velunder::verify
