#pragma once

// What a CREATE TABLE statement changes so that an Access table fits the server's limits in
// utf8mb4. A text column takes four bytes a character there, where Access (and a latin1 server)
// counts one, so tables Access holds can pass a limit of the server: a key over a Text(255)
// column (1,020 bytes) passes MyISAM's 1,000 bytes for a key, a hundred Text(50) columns pass
// the 8,126 bytes InnoDB's strict check allows a row, seventy Text(255) columns pass the 65,535
// bytes the server allows any row. Each remedy keeps every value; where none does, the table is
// refused before anything runs.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Exception.h"

namespace velunder {

// The character sets a text column may be declared in, widest first.
enum class TextCharset { Utf8mb4, Utf8mb3, Latin1 };

// The narrowest character set that holds every character of a UTF-8 text: latin1 (MySQL's,
// code page 1252 with its five unassigned bytes), utf8mb3 (no character beyond U+FFFF), or
// utf8mb4.
TextCharset narrowestCharset(std::string_view utf8);

// One column of the statement, as far as the limits are concerned.
struct FitColumn {
    std::string name;
    int chars = 0;            // varchar(chars); with fixedChars, char(chars)
    bool fixedChars = false;  // char: fixed width in the row
    int bytes = 0;            // any other type: its bytes in the row and in a key
    bool apart = false;       // text and blob kinds: kept apart from the row
    bool nullable = true;
    bool hasDefault = false;
    bool isText() const { return chars > 0; }
};

struct FitKey {
    std::string name;
    bool primary = false;
    bool unique = false;
    std::vector<std::string> columns;
};

struct TableFit {
    // Key columns declared in a narrower character set, by column name.
    std::map<std::string, TextCharset> charsets;
    // varchar columns declared as text, by column name.
    std::set<std::string> asText;
    // Plain keys that index the first characters of a column: key name, then column name.
    std::map<std::string, std::map<std::string, int>> prefixes;
    // InnoDB's strict check is relaxed for this CREATE TABLE.
    bool relaxInnoDbStrict = false;
    // What was changed and why, one remark each ("column `a`: ...", "key `k`: ...").
    std::vector<std::string> notes;
};

// A table that no remedy makes fit; the message names the column and the limit.
class ServerLimitError : public Exception {
  public:
    using Exception::Exception;
};

// Tells whether every value of a text column (and its default) is held by a character set. It
// reads the table's rows, so it is asked only when a key is too long.
using CharsetCheck = std::function<bool(const std::string& column, TextCharset charset)>;

// Decides the changes for a table of the given type (MyISAM, InnoDB; another type gets only the
// limit every type shares). Throws ServerLimitError when no change keeps every value.
TableFit fitTable(const std::vector<FitColumn>& columns, const std::vector<FitKey>& keys,
                  const std::string& tableType, const CharsetCheck& holds);

}  // namespace velunder
