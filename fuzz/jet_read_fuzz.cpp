// Feeds arbitrary bytes to the read side as an Access file: open (encrypted files with the
// corpus's password), every table's definition, every row formatted as the export would, the
// values of every complex column (attachments inflated), the saved queries rebuilt and
// translated into views, and the structural check. A JetError is the expected answer to bad
// input; anything else (a crash, a sanitizer report, a hang, unbounded memory) is a finding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "access_sql/MySqlViews.h"
#include "cli/JsonValue.h"
#include "jet/check/Check.h"
#include "jet/database/ComplexColumns.h"
#include "jet/database/Database.h"
#include "jet/database/SavedQuery.h"
#include "jet/format/JetError.h"

using namespace velunder;

namespace {

// Keeps one run short even when a mutated catalogue names thousands of tables.
constexpr size_t kMaxTables = 64;
// The password of the encrypted files of the corpus.
constexpr const char* kPassword = "password";

void exportTable(const jet::Database& db, const jet::CatalogEntry& e,
                 std::vector<access_sql::SourceColumns>& sources) {
    jet::TableDef t = db.tableDef(e);
    access_sql::SourceColumns s{t.name, {}, {}};
    for (const auto& c : t.columns) {
        s.columns.push_back(c.name);
        s.kinds.push_back(access_sql::ValueKind::Unknown);
        if (c.isComplex() && c.knownType()) {
            try {
                jet::readComplexValues(db, t, c);
            } catch (const jet::JetError&) {
            }
        }
    }
    sources.push_back(std::move(s));
    jet::RowCursor rows = db.rows(t);
    std::vector<jet::Value> row;
    std::string line;
    while (rows.next(row)) {
        line.clear();
        for (const auto& v : row) {
            cli::appendJsonValue(line, v);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        jet::Database db = jet::Database::openBytes(std::span<const uint8_t>(data, size),
                                                    {.password = std::string(kPassword)});
        size_t n = 0;
        std::vector<access_sql::SourceColumns> sources;
        for (const auto& e : db.catalog()) {
            if (e.kind != jet::ObjectKind::Table && e.kind != jet::ObjectKind::SystemTable) {
                continue;
            }
            if (++n > kMaxTables) {
                break;
            }
            try {
                exportTable(db, e, sources);
            } catch (const jet::JetError&) {
            }
        }
        try {
            access_sql::planViews(jet::readSavedQueries(db), sources);
        } catch (const jet::JetError&) {
        }
        jet::checkDatabase(db);
    } catch (const jet::JetError&) {
    }
    return 0;
}
