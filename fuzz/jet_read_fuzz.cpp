// Feeds arbitrary bytes to the read side as an Access file: open, every table's definition,
// every row formatted as the export would, and the structural check. A JetError is the
// expected answer to bad input; anything else (a crash, a sanitizer report, a hang, unbounded
// memory) is a finding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cli/JsonValue.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"

using namespace velunder;

namespace {

// Keeps one run short even when a mutated catalogue names thousands of tables.
constexpr size_t kMaxTables = 64;

void exportTable(const jet::Database& db, const jet::CatalogEntry& e) {
    jet::TableDef t = db.tableDef(e);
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
        jet::Database db = jet::Database::openBytes(std::span<const uint8_t>(data, size));
        size_t n = 0;
        for (const auto& e : db.catalog()) {
            if (e.kind != jet::ObjectKind::Table && e.kind != jet::ObjectKind::SystemTable) {
                continue;
            }
            if (++n > kMaxTables) {
                break;
            }
            try {
                exportTable(db, e);
            } catch (const jet::JetError&) {
            }
        }
        jet::checkDatabase(db);
    } catch (const jet::JetError&) {
    }
    return 0;
}
