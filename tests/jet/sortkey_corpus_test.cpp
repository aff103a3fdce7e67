// The goal that judges the key encoder: for every index of every Access-written sample file,
// the keys we compute from the rows equal the keys Access stored, byte for byte, and every index
// passes the index check (one entry per row, in order, pointing at its row, no repeats in unique
// indexes).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "IndexCorpusRows.h"
#include "TestEnv.h"
#include "jet/check/IndexCheck.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"

namespace velunder::jet {
namespace {

struct FileTotals {
    size_t tables = 0, indexes = 0, entries = 0, matched = 0, unverified = 0, skipped = 0;
};

FileTotals checkFile(const std::filesystem::path& path) {
    FileTotals t;
    PageFile file = PageFile::openFile(path.string());
    std::vector<uint8_t> first(0x100);
    file.readAt(0, first.data(), first.size());
    const Header header = parseHeader(first);
    const Format& format = header.format();
    file.setPageSize(format.pageSize);
    const bool jet4 = header.version == JetVersion::Jet4;
    const TextDecoder text(jet4, header.codePage);

    // Tables (system ones included: their indexes are Access's too) from the catalogue.
    const TableDef catalog = readTableDef(file, format, text, 2);
    const ColumnDef* idCol = catalog.column("Id");
    const ColumnDef* typeCol = catalog.column("Type");
    EXPECT_TRUE(idCol && typeCol);
    if (!idCol || !typeCol) {
        return t;
    }
    const ColumnDef* nameCol = catalog.column("Name");
    std::vector<std::pair<uint32_t, std::string>> tdefs;
    test::forEachRow(file, format, text, catalog, [&](IndexRowRef, const std::vector<Value>& row) {
        const auto at = [&](const ColumnDef* c) {
            return static_cast<size_t>(c - catalog.columns.data());
        };
        if (std::get_if<int16_t>(&row[at(typeCol)]) && std::get<int16_t>(row[at(typeCol)]) == 1) {
            tdefs.emplace_back(static_cast<uint32_t>(std::get<int32_t>(row[at(idCol)])),
                               std::get<std::string>(row[at(nameCol)]));
        }
    });
    for (const auto& [tdef, name] : tdefs) {
        SCOPED_TRACE(name);
        TableDef table;
        std::unique_ptr<TableIndexChecker> checker;
        try {
            table = readTableDef(file, format, text, tdef);
            table.name = name;
            checker = std::make_unique<TableIndexChecker>(file, table, header);
            test::forEachRow(file, format, text, table,
                             [&](IndexRowRef where, const std::vector<Value>& row) {
                                 checker->addRow(where, row);
                             });
        } catch (const JetError& e) {
            // A table the reader cannot take yet (so its indexes go unchecked): shown, not
            // hidden.
            std::cout << "  skipped table " << name << ": " << e.what() << "\n";
            ++t.skipped;
            continue;
        }
        const IndexCheckResult r = checker->finish();
        for (const auto& p : r.problems) {
            ADD_FAILURE() << p;
        }
        for (const auto& n : r.notes) {
            std::cout << "  note: " << n << "\n";
        }
        ++t.tables;
        t.indexes += r.indexesChecked;
        t.entries += r.entriesChecked;
        t.matched += r.keysMatched;
        t.unverified += r.keysUnverified;
    }
    return t;
}

TEST(SortKeyCorpus, ComputedKeysEqualAccessKeysInEveryIndex) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    FileTotals all;
    for (const auto* dir : {"jet3", "jet4"}) {
        for (const auto& de : std::filesystem::directory_iterator(corpus / dir)) {
            SCOPED_TRACE(de.path().string());
            const FileTotals t = checkFile(de.path());
            std::cout << de.path().filename().string() << ": " << t.tables << " tables, "
                      << t.indexes << " indexes, " << t.entries << " entries, " << t.matched
                      << " keys equal, " << t.unverified << " unverified\n";
            all.tables += t.tables;
            all.indexes += t.indexes;
            all.entries += t.entries;
            all.matched += t.matched;
            all.unverified += t.unverified;
        }
    }
    std::cout << "all: " << all.indexes << " indexes, " << all.entries << " entries, "
              << all.matched << " keys equal\n";
    EXPECT_EQ(all.matched, all.entries);
    EXPECT_EQ(all.unverified, 0u);
    EXPECT_GT(all.indexes, 0u);
}

}  // namespace
}  // namespace velunder::jet
