#pragma once

// The MySQL type names the converter knows, and the small classifiers of the texts that
// "SHOW FIELDS" reports for a column ("Type", "Null", "Extra").

#include <array>
#include <cstdint>
#include <string_view>

namespace velunder {

// One kind per entry of MySqlTypeNames, in the same order, so a kind indexes the table directly.
enum class TMySqlType : int {
    Tinyint,
    Smallint,
    Mediumint,
    Int,
    Bigint,
    Float,
    Double,
    Decimal,
    Datetime,
    Date,
    Timestamp,
    Time,
    Year,
    Char,
    Varchar,
    Tinyblob,
    Tinytext,
    Blob,
    Text,
    Mediumblob,
    Mediumtext,
    Longblob,
    Longtext,
    Enum,
    Set,
    Unknown,
};

// Order matters: a type text is matched by prefix, first entry wins, so "datetime" must stand
// before "date" and "timestamp" before "time".
inline constexpr std::array<std::string_view, 26> MySqlTypeNames = {
    "tinyint",  "smallint", "mediumint", "int",       "bigint",  "float",      "double",
    "decimal",  "datetime", "date",      "timestamp", "time",    "year",       "char",
    "varchar",  "tinyblob", "tinytext",  "blob",      "text",    "mediumblob", "mediumtext",
    "longblob", "longtext", "enum",      "set",       "unknown",
};

inline std::string_view typeName(TMySqlType t) {
    return MySqlTypeNames[static_cast<int>(t)];
}

// The kind of a type text such as "int(11) unsigned"; Unknown when no name begins the text.
// Case-sensitive, as the server reports types in lower case.
TMySqlType GetMySqlType(std::string_view typeText);

// The two numbers of a "(m,n)" suffix: size is the text between "(" and the first ",", scale the
// text between that "," and the next ")". An absent or empty text gives 0; a text that is not a
// decimal integer raises EConvertError, and the values after it are not assigned.
void ParseSizeScale(std::string_view typeText, int32_t& size, int32_t& scale);

// "Null" column of SHOW FIELDS: exactly "YES".
bool IsNullable(std::string_view nullText);

// "Extra" column of SHOW FIELDS: exactly "auto_increment".
bool IsAutoIncrement(std::string_view extraText);

}  // namespace velunder
