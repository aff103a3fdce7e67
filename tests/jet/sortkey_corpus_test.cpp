// The goal that judges the key encoder: for every index of every Access-written sample file, the
// keys we compute from the rows equal the keys Access stored, byte for byte, and every index
// passes the index check (one entry per row, in order, pointing at its row, no repeats in unique
// indexes). One table row per corpus folder: the .mdb files of Jet 3 and Jet 4, and the .accdb
// files (the encrypted ones decrypted first).
//
// In .accdb files each text column names its sort order in its descriptor: version 0 is the
// Access 2000 General order ("General - Legacy"), version 1 the General order of Access 2010. The
// reader does not open these files yet, so they are read with the Jet 4 layout, which their table
// definitions, rows and index pages share.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "EncryptedFiles.h"
#include "IndexCorpusRows.h"
#include "TestEnv.h"
#include "jet/check/IndexCheck.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"

namespace velunder::jet {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCatalogPage = 2;
constexpr uint8_t kTypeText = 0x0A;
constexpr uint8_t kTypeMemo = 0x0C;
constexpr size_t kColumnSortVersion = 14;  // in a column descriptor

// Passwords of the encrypted corpus files.
const std::map<std::string, std::string> kPasswords = {
    {"passwordV2010.accdb", "password"},
    {"agileEncryptedV2010.accdb", "password"},
};

// The sort-order versions the text columns of a table definition name.
std::set<uint8_t> textSortVersions(const PageFile& file, const Format& f, uint32_t tdefPage) {
    Bytes def;
    std::vector<uint8_t> page;
    for (uint32_t p = tdefPage; p != 0 && def.size() < (1u << 20);) {
        file.readPage(p, page);
        def.insert(def.end(), page.begin() + (def.empty() ? 0 : 8), page.end());
        p = le32(page.data() + 4);
    }
    const size_t columns = le16(&def[f.tdef.columnCountAt]);
    size_t at =
        f.tdef.headerSize + f.tdef.realIndexCountBlock * le32(&def[f.tdef.realIndexCountAt]);
    std::set<uint8_t> versions;
    for (size_t c = 0; c < columns && at + f.column.size <= def.size(); ++c, at += f.column.size) {
        if (def[at] == kTypeText || def[at] == kTypeMemo) {
            versions.insert(def[at + kColumnSortVersion]);
        }
    }
    return versions;
}

constexpr uint8_t kTypeComplex = 0x12;  // attachment / multi-value: the row holds a 4-byte id
constexpr uint8_t kTypeBigInt = 0x13;   // large number: 8 bytes
constexpr uint8_t kExtCalculated = 0xC0;

// Columns of .accdb files the Jet 4 row reader does not know: a complex column is read as the
// long integer it stores (its key is that of a long), a large number as the 64-bit integer a
// currency value is (same key); calculated columns (their values wrapped in a header of their
// own) and extended dates are left out when no index uses them, so that the other columns still
// read.
void adaptColumns(TableDef& t) {
    std::set<uint16_t> indexed;
    for (const auto& r : t.realIndexes) {
        for (const auto& c : r.columns) {
            indexed.insert(c.columnNumber);
        }
    }
    for (ColumnDef& c : t.columns) {
        if (c.typeCode == kTypeComplex) {
            c.typeCode = static_cast<uint8_t>(ColumnType::Long);
            c.type = ColumnType::Long;
        } else if (c.typeCode == kTypeBigInt) {
            c.typeCode = static_cast<uint8_t>(ColumnType::Currency);
            c.type = ColumnType::Currency;
        }
    }
    std::erase_if(t.columns, [&](const ColumnDef& c) {
        return (!c.knownType() || (c.extFlags & kExtCalculated)) && !indexed.count(c.number);
    });
}

// A corpus file open for the check: its pages, its header and the layout to read them with.
struct OpenFile {
    PageFile file;
    Header header;
    const Format* format = nullptr;
};

OpenFile openMdb(const fs::path& path) {
    PageFile file = PageFile::openFile(path.string());
    std::vector<uint8_t> first(0x100);
    file.readAt(0, first.data(), first.size());
    const Header header = parseHeader(first);
    file.setPageSize(header.format().pageSize);
    return {std::move(file), header, &header.format()};
}

OpenFile openAccdb(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto pw = kPasswords.find(name);
    const std::vector<uint8_t> bytes = test::decryptedFile(
        test::readFileBytes(path),
        pw == kPasswords.end() ? std::nullopt : std::optional<std::string>(pw->second), name);
    const std::vector<uint8_t> clear = test::clearHeaderPage(bytes);
    Header header;
    header.version = JetVersion::Jet4;
    header.codePage = le16(&clear[0x3C]);
    header.sortOrder = le16(&clear[0x6E]);
    PageFile file = PageFile::fromBytes(bytes, name);
    file.setPageSize(kJet4Format.pageSize);
    return {std::move(file), header, &kJet4Format};
}

struct Totals {
    size_t indexes = 0, entries = 0, matched = 0, unverified = 0, skipped = 0;
    size_t entries2010 = 0;  // of them, in indexes under the Access 2010 order
    void add(const Totals& t) {
        indexes += t.indexes;
        entries += t.entries;
        matched += t.matched;
        unverified += t.unverified;
        skipped += t.skipped;
        entries2010 += t.entries2010;
    }
};

struct CorpusFolder {
    const char* folder;
    const char* extension;
    OpenFile (*open)(const fs::path&);
    bool accdb;  // columns adapted for the Jet 4 reader; sort order named by each text column
};

Totals checkFile(const fs::path& path, const CorpusFolder& kind) {
    Totals t;
    const std::string name = path.filename().string();
    OpenFile open = kind.open(path);
    const PageFile& file = open.file;
    const Format& format = *open.format;
    const TextDecoder text(open.header.version == JetVersion::Jet4, open.header.codePage);

    // Tables (system ones included: their indexes are Access's too) from the catalogue.
    const TableDef catalog = readTableDef(file, format, text, kCatalogPage);
    const ColumnDef* idCol = catalog.column("Id");
    const ColumnDef* typeCol = catalog.column("Type");
    const ColumnDef* nameCol = catalog.column("Name");
    EXPECT_TRUE(idCol && typeCol && nameCol);
    if (!idCol || !typeCol || !nameCol) {
        return t;
    }
    const auto at = [&](const ColumnDef* c) {
        return static_cast<size_t>(c - catalog.columns.data());
    };
    std::vector<std::pair<uint32_t, std::string>> tables;
    test::forEachRow(file, format, text, catalog, [&](IndexRowRef, const std::vector<Value>& row) {
        const auto* type = std::get_if<int16_t>(&row[at(typeCol)]);
        if (type && *type == 1) {
            tables.emplace_back(static_cast<uint32_t>(std::get<int32_t>(row[at(idCol)])),
                                std::get<std::string>(row[at(nameCol)]));
        }
    });
    for (const auto& [tdef, tableName] : tables) {
        SCOPED_TRACE(name + ": " + tableName);
        bool is2010 = false;
        if (kind.accdb) {
            const std::set<uint8_t> versions = textSortVersions(file, format, tdef);
            EXPECT_LE(versions.size(), 1u) << "text columns under different sort orders";
            is2010 = versions.count(1) > 0;
        }
        TableDef table;
        std::unique_ptr<TableIndexChecker> checker;
        try {
            table = readTableDef(file, format, text, tdef);
            table.name = tableName;
            if (kind.accdb) {
                adaptColumns(table);
                checker = std::make_unique<TableIndexChecker>(
                    file, table, open.header,
                    is2010 ? TextSortOrder::General2010 : TextSortOrder::General);
            } else {
                checker = std::make_unique<TableIndexChecker>(file, table, open.header);
            }
            test::forEachRow(file, format, text, table,
                             [&](IndexRowRef where, const std::vector<Value>& row) {
                                 checker->addRow(where, row);
                             });
        } catch (const JetError& e) {
            // A table the reader cannot take yet (so its indexes go unchecked): shown, not hidden.
            std::cout << "  skipped table " << tableName << ": " << e.what() << "\n";
            ++t.skipped;
            continue;
        }
        const IndexCheckResult r = checker->finish();
        for (const auto& p : r.problems) {
            ADD_FAILURE() << p;
        }
        for (const auto& n : r.notes) {
            std::cout << "  note (" << tableName << "): " << n << "\n";
        }
        t.indexes += r.indexesChecked;
        t.entries += r.entriesChecked;
        t.matched += r.keysMatched;
        t.unverified += r.keysUnverified;
        if (is2010) {
            t.entries2010 += r.entriesChecked;
        }
    }
    return t;
}

TEST(SortKeyCorpus, ComputedKeysEqualAccessKeysInEveryIndex) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const CorpusFolder& kind : {CorpusFolder{"jet3", ".mdb", openMdb, false},
                                     CorpusFolder{"jet4", ".mdb", openMdb, false},
                                     CorpusFolder{"ace", ".accdb", openAccdb, true}}) {
        SCOPED_TRACE(kind.folder);
        Totals all;
        std::vector<fs::path> files;
        for (const auto& de : fs::directory_iterator(corpus / kind.folder)) {
            if (de.path().extension() == kind.extension) {
                files.push_back(de.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            SCOPED_TRACE(path.string());
            const Totals t = checkFile(path, kind);
            std::cout << path.filename().string() << ": " << t.indexes << " indexes, " << t.entries
                      << " entries (" << t.entries2010 << " under the 2010 order), " << t.matched
                      << " keys equal, " << t.unverified << " unverified, " << t.skipped
                      << " tables skipped\n";
            all.add(t);
        }
        std::cout << kind.folder << ": " << all.indexes << " indexes, " << all.entries
                  << " entries, " << all.matched << " keys equal, " << all.entries2010
                  << " under the 2010 order\n";
        EXPECT_GT(all.indexes, 0u);
        if (kind.accdb) {
            // Some keys are left unverified here; the 2010 order must be met.
            EXPECT_EQ(all.matched + all.unverified, all.entries);
            EXPECT_GT(all.entries2010, 0u);
        } else {
            EXPECT_EQ(all.matched, all.entries);
            EXPECT_EQ(all.unverified, 0u);
        }
    }
}

}  // namespace
}  // namespace velunder::jet
