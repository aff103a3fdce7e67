#pragma once

// Proof that a copy between an Access file and a MySQL database is whole: for every table on both
// sides (paired by name as the conversions name them), the row counts and an order-independent
// digest of every column's values, each side computing its digests in the same canonical form
// (see Canonical.h). The two sides are digested at the same time: the server in SQL, the file on
// a thread of its own.

#include <optional>
#include <string>
#include <vector>

#include "mysql/Connection.h"

namespace velunder::verify {

// One line per table: "ok TABLE ROWS" or "DIFF TABLE: what differs".
struct Receipt {
    std::vector<std::string> lines;
    bool clean = true;  // every table on both sides, with equal rows and digests

    std::string text() const;  // the lines, each ended by a newline
};

struct VerifyOptions {
    std::optional<std::string> accessPassword;
    // Off, every value is digested on the client, as on a server without CRC32C().
    bool digestInSql = true;
};

// Compares the Access file with the database on the connected server. Throws when the file
// cannot be opened or the database does not exist; a table that cannot be read on either side
// is a DIFF line naming the reason.
Receipt verifyCopy(const std::string& file, mysql::Connection& server, const std::string& database,
                   const VerifyOptions& options = {});

}  // namespace velunder::verify
