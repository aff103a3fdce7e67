#pragma once

// A database of the shape of MySQL's sakila sample (tests/support/sakila.sql) loaded into a
// scratch database. The "sakila_v" variant drops the columns whose types the type table refuses
// (the rating enum, the special_features set, the location geometry), as an older sakila has
// none of them. Needs velunder_mysql.

#include <fstream>
#include <sstream>
#include <string>

#include "ScratchDatabase.h"

namespace velunder::test {

inline void loadSakila(ScratchDatabase& db, bool withoutRefusedTypes = false) {
    std::ifstream in(VELUNDER_SOURCE_DIR "/tests/support/sakila.sql");
    std::string script, line;
    while (std::getline(in, line)) {
        if (!line.starts_with("--")) {
            script += line + "\n";
        }
    }
    db.admin().execute("USE " + db.quoted());
    size_t start = 0;
    for (size_t end; (end = script.find(";\n", start)) != std::string::npos; start = end + 2) {
        const std::string statement = script.substr(start, end - start);
        if (statement.find_first_not_of(" \n") != std::string::npos) {
            db.admin().execute(statement);
        }
    }
    if (withoutRefusedTypes) {
        db.admin().execute("ALTER TABLE film DROP COLUMN rating, DROP COLUMN special_features");
        db.admin().execute("ALTER TABLE address DROP COLUMN location");
    }
}

}  // namespace velunder::test
