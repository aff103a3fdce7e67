// The read API on the real files: catalogue, definitions (multi-page, properties, indexes,
// relationships), rows (Jet 3 code page, long values, overflow rows), and the errors a damaged,
// protected or foreign file gives.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"
#include "jet/page/Header.h"

using namespace velunder::jet;

using velunder::test::readFile;

namespace {

// Gives the text of the JetError that opening the bytes throws, or an empty string when the open
// succeeds, so comparing with "" asserts success. An exception of another type is not caught here
// and fails the calling test.
std::string openError(const std::vector<uint8_t>& bytes, const OpenOptions& o = {}) {
    try {
        Database::openBytes(bytes, o);
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

// The pointer leads into t.indexes, so it holds only while that TableDef lives and its index list
// is unchanged. Names are compared exactly, case included, and the first match wins; callers
// assert that the result is not null before they use it.
const IndexDef* findIndex(const TableDef& t, const std::string& name) {
    for (const auto& i : t.indexes) {
        if (i.name == name) {
            return &i;
        }
    }
    return nullptr;
}

// A null or a value of another type gives the marker instead of the exception std::get would
// throw, so a failed comparison prints something readable. The marker is 10 characters long, which
// keeps null notes far below the 300 the long-value test asks for.
std::string textOf(const Value& v) {
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : "<not text>";
}

}  // namespace

TEST(Database, CatalogTellsTablesQueriesAndSystemTablesApart) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Database db = Database::open((corpus / "jet3/nwind.mdb").string());
    EXPECT_EQ(db.version(), JetVersion::Jet3);
    auto tables = db.tableNames();
    EXPECT_EQ(tables.size(), 9u);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "Umsätze"), tables.end());  // cp1252 name
    auto queries = db.queryNames();
    EXPECT_EQ(queries.size(), 22u);
    EXPECT_NE(std::find(queries.begin(), queries.end(), "Catalog"), queries.end());
    for (const auto& q : queries) {
        EXPECT_EQ(std::find(tables.begin(), tables.end(), q), tables.end()) << q;
    }
    const CatalogEntry* sys = db.findTable("msysobjects");  // names ignore case
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->kind, ObjectKind::SystemTable);
    // A table's catalogue id is the page number of its definition: the relationship test compares
    // relatedTablePage with such an id, and the damage test spoils this same page 2.
    EXPECT_EQ(sys->id, 2);
    EXPECT_THROW(db.tableDef("No Such Table"), JetError);

    // A file without user tables still has a catalogue: its 8 entries are there, but tableNames()
    // must list none of them.
    Database empty = Database::open((corpus / "jet4/adox_jet4.mdb").string());
    EXPECT_TRUE(empty.tableNames().empty());
    EXPECT_EQ(empty.catalog().size(), 8u);
}

TEST(Database, DefinitionsWithPropertiesIndexesAndRelationships) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Database db = Database::open((corpus / "jet3/nwind.mdb").string());
    TableDef orders = db.tableDef("Orders");
    ASSERT_EQ(orders.columns.front().name, "OrderID");
    EXPECT_TRUE(orders.columns.front().isAutoNumber());
    EXPECT_EQ(orders.rowCount, 830u);
    auto* desc = findProperty(orders.properties, "Description");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(std::get<std::string>(desc->value),
              "Customer name, order date, and freight charge for each order.");

    const IndexDef* pk = findIndex(orders, "PrimaryKey");
    ASSERT_NE(pk, nullptr);
    EXPECT_TRUE(pk->primaryKey() && pk->unique() && pk->required());
    ASSERT_EQ(pk->columns.size(), 1u);
    EXPECT_EQ(pk->columns[0].name, "OrderID");
    const IndexDef* fk = findIndex(orders, "CustomersOrders");
    ASSERT_NE(fk, nullptr);
    EXPECT_TRUE(fk->foreignKey());
    EXPECT_EQ(fk->relationshipSide, 2);
    // The index names the other table by its definition page, not by name, so the expected value
    // comes from the catalogue. The id is signed there, hence the cast.
    EXPECT_EQ(fk->relatedTablePage, static_cast<uint32_t>(db.findTable("Customers")->id));
    // Only the lowest bit is looked at; other bits in the field do not matter to this test.
    EXPECT_EQ(fk->cascadeUpdate & 1, 1);
    const IndexDef* plain = findIndex(orders, "OrderDate");
    ASSERT_NE(plain, nullptr);
    // Fails if even one of the three flags is set, which shows that flags of neighbouring indexes
    // do not leak into an ordinary one.
    EXPECT_FALSE(plain->foreignKey() || plain->primaryKey() || plain->unique());

    // NOT NULL lives in the Required property; yes/no columns are never null.
    TableDef customers = db.tableDef("Customers");
    EXPECT_FALSE(customers.column("CompanyName")->nullable());
    EXPECT_TRUE(customers.column("ContactName")->nullable());
    EXPECT_FALSE(db.tableDef("Products").column("Discontinued")->nullable());

    // Descending index columns keep their order flag.
    Database codes = Database::open((corpus / "jet3/testIndexCodesV1997.mdb").string());
    TableDef mixed = codes.tableDef("Table12_asc_desc");
    // The test does not depend on which index or column is descending: one such column anywhere in
    // the table is enough.
    bool sawDescending = false;
    for (const auto& i : mixed.indexes) {
        for (const auto& c : i.columns) {
            sawDescending = sawDescending || !c.ascending;
        }
    }
    EXPECT_TRUE(sawDescending);
}

TEST(Database, DefinitionSpanningTwoPages) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Database db = Database::open((corpus / "jet4/testV2000.mdb").string());
    TableDef t = db.tableDef("Table2");
    EXPECT_EQ(t.pages.size(), 2u);
    ASSERT_EQ(t.columns.size(), 89u);
    // Names run from column1 at position 0 to column89 at position 88, so a name lost, shifted or
    // cut where the definition passes to its second page shows up at its exact position.
    for (size_t i = 0; i < t.columns.size(); ++i) {
        EXPECT_EQ(t.columns[i].name, "column" + std::to_string(i + 1));
        EXPECT_EQ(t.columns[i].length, 100);  // Text(50) in UCS-2 bytes
    }
    RowCursor rows = db.rows(t);
    std::vector<Value> row;
    size_t n = 0;
    // The same vector is refilled for each row. Reading to the end lets the number of rows
    // delivered be compared with the count stored in the definition.
    while (rows.next(row)) {
        ASSERT_EQ(row.size(), 89u);
        ++n;
    }
    EXPECT_EQ(n, t.rowCount);
}

TEST(Database, RowsOfJet3WithCodePageLongValuesAndOverflow) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Database db = Database::open((corpus / "jet3/nwind.mdb").string());
    TableDef orders = db.tableDef("Orders");
    RowCursor rows = db.rows(orders);
    std::vector<Value> row;
    ASSERT_TRUE(rows.next(row));
    EXPECT_EQ(std::get<int32_t>(row[0]), 10330);
    // column() returns a pointer into the columns vector, so subtracting data() gives the column's
    // position, which is also its place in a row. This works only for a name that exists and with
    // the same TableDef on both sides.
    size_t addr = orders.column("ShipAddress") - orders.columns.data();
    EXPECT_EQ(textOf(row[addr]), "Carrera 52 con Ave. Bolívar #65-98 Llano Largo");

    // Memo and OLE values stored in LVAL chains.
    TableDef emp = db.tableDef("Employees");
    RowCursor e = db.rows(emp);
    size_t notes = emp.column("Notes") - emp.columns.data();
    size_t photo = emp.column("Photo") - emp.columns.data();
    size_t longest = 0;
    size_t photos = 0;
    while (e.next(row)) {
        longest = std::max(longest, textOf(row[notes]).size());
        if (auto* b = std::get_if<Bytes>(&row[photo])) {
            // The comparison adds 0 or 1. A Jet 3 page has 2048 bytes, so a photo larger than that
            // cannot come from one page and proves that the chain was followed.
            photos += b->size() > 2048;
        }
    }
    EXPECT_GT(longest, 300u);
    EXPECT_EQ(photos, 9u);

    // Rows that grew and moved are read through their overflow pointers, once each.
    Database ov = Database::open((corpus / "jet3/overflowTestV1997.mdb").string());
    for (const auto& name : ov.tableNames()) {
        TableDef t = ov.tableDef(name);
        RowCursor c = ov.rows(t);
        size_t n = 0;
        while (c.next(row)) {
            ++n;
        }
        // A moved row counted at both its old and its new place would make n too large, and a
        // pointer that is not followed would make it too small.
        EXPECT_EQ(n, t.rowCount) << name;
    }
    // MSysObjects of nwind holds such rows: its catalogue still has every table exactly once.
    auto names = db.tableNames();
    // adjacent_find sees only equal neighbours, so duplicates must be brought together by sorting
    // first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(Database, EveryCorpusFileChecksConsistent) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* sub : {"jet3", "jet4"}) {
        // Whatever lies directly in the two folders is opened, so adding a file there also puts it
        // under this test; one that cannot be opened without a password fails it.
        for (const auto& e : std::filesystem::directory_iterator(corpus / sub)) {
            Database db = Database::open(e.path().string());
            CheckReport r = checkDatabase(db);
            EXPECT_TRUE(r.consistent())
                << e.path() << ": " << (r.problems.empty() ? "" : r.problems.front());
            // Guards against a check that reports no problems because it looked at hardly any
            // tables.
            EXPECT_GT(r.tables, 3u);
        }
    }
}

TEST(Database, PasswordAndEncryptionAreRefusedClearly) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    auto bytes = readFile(corpus / "jet3/testV1997.mdb");
    // The mask undoes itself when applied twice: the first call brings the header into clear, the
    // password is written there, and the second call restores the stored form. Writing into the
    // masked bytes directly would store a different password.
    applyHeaderMask(bytes, JetVersion::Jet3);
    std::memcpy(&bytes[0x42], "secret", 6);
    applyHeaderMask(bytes, JetVersion::Jet3);
    // The three calls cover no password, a wrong one and the right one; only the last may open the
    // file, which openError shows as an empty string.
    EXPECT_NE(openError(bytes).find("VELUNDER_ACCESS_PASSWORD"), std::string::npos);
    EXPECT_NE(openError(bytes, {.password = "wrong"}).find("password"), std::string::npos);
    EXPECT_EQ(openError(bytes, {.password = "secret"}), "");

    auto encrypted = readFile(corpus / "jet3/testV1997.mdb");
    applyHeaderMask(encrypted, JetVersion::Jet3);
    // A non-zero byte in the page key makes the reader treat the pages as encrypted, although they
    // are still in clear, so decrypting them yields garbage.
    encrypted[0x3E] = 0x5A;
    applyHeaderMask(encrypted, JetVersion::Jet3);
    // Pages are decrypted now; a key over pages in clear is named as damage, not as a format.
    EXPECT_NE(openError(encrypted).find("does not decrypt to a table definition"),
              std::string::npos)
        << openError(encrypted);
}

TEST(Database, DamagedFilesNameWhatIsWrong) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    auto good = readFile(corpus / "jet4/testV2000.mdb");

    // Keeps 8192 bytes, that is pages 0 and 1, so page 2 with the catalogue's definition is gone.
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + 4096 * 2);
    EXPECT_NE(openError(truncated).find("too few"), std::string::npos) << openError(truncated);

    auto badCatalog = good;
    badCatalog[2 * 4096] = 0x04;  // page 2 is no longer a table definition
    EXPECT_NE(openError(badCatalog).find("page 2"), std::string::npos) << openError(badCatalog);

    // A definition whose chain points back at itself.
    auto loop = good;
    // The number of the next definition page starts at byte 4, low byte first. With 2 there, page
    // 2 follows itself, and a reader that did not notice would never finish.
    loop[2 * 4096 + 4] = 2;
    EXPECT_NE(openError(loop).find("loops"), std::string::npos) << openError(loop);

    // A Jet 3 file in a code page we do not decode fails on its first text, naming it.
    auto cp = readFile(corpus / "jet3/testV1997.mdb");
    applyHeaderMask(cp, JetVersion::Jet3);
    // The code page is stored low byte first: 0x03A8 is 3 * 256 + 168 = 936. It lies in the masked
    // region, hence the mask calls around the change.
    cp[0x3C] = 0xA8;  // 936, a double-byte code page
    cp[0x3D] = 0x03;
    applyHeaderMask(cp, JetVersion::Jet3);
    EXPECT_NE(openError(cp).find("code page 936"), std::string::npos) << openError(cp);

    // Every data page's row count spoiled: each live row is refused with its page and row,
    // and the check reports it instead of passing.
    Database db = Database::openBytes(good);
    TableDef t = db.tableDef("Table1");
    auto spoiled = good;
    std::vector<uint8_t> page;
    // Starts after the header, page 1 and the catalogue's definition on page 2.
    for (uint32_t p = 3; p < spoiled.size() / 4096; ++p) {
        uint8_t* pg = &spoiled[p * 4096];
        // Only data pages owned by Table1 are changed. The catalogue stays readable, so the file
        // still opens and the damage appears when the rows are read.
        if (pg[0] == 1 && le32(pg + 4) == t.tdefPage) {
            pg[14] = 0xFF;  // first row starts inside the offset table
            pg[15] = 0x00;
        }
    }
    Database bad = Database::openBytes(spoiled);
    std::vector<Value> row;
    try {
        RowCursor c = bad.rows("Table1");
        while (c.next(row)) {
        }
        // Reached only if the cursor ran to its end without an error.
        FAIL() << "a broken row offset was accepted";
    } catch (const JetError& e) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // The message opens with <memory> because the database came from bytes and has no path.
        EXPECT_EQ(std::string(e.what()).rfind("<memory>: table 'Table1', page ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("outside the row area"), std::string::npos)
            << e.what();
    }
    // The check has to gather the damage into its report; an exception escaping from it would fail
    // the test as well.
    EXPECT_FALSE(checkDatabase(bad).consistent());
}

TEST(Database, ColumnFlagsAndSizes) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    // One expected column per row. Length is in bytes: the Jet 4 Text column A has 100 for 50
    // characters, while the Memo column has 0.
    struct Case {
        const char* file;
        const char* table;
        const char* column;
        ColumnType type;
        uint16_t length;
        bool fixed, autoNumber, hyperlink, compressed;
    } cases[] = {
        {"jet3/nwind.mdb", "Suppliers", "HomePage", ColumnType::Memo, 0, false, false, true, false},
        {"jet3/nwind.mdb", "Suppliers", "SupplierID", ColumnType::Long, 4, true, true, false,
         false},
        {"jet3/nwind.mdb", "Customers", "CompanyName", ColumnType::Text, 40, false, false, false,
         false},
        {"jet4/testV2000.mdb", "Table4", "data", ColumnType::Guid, 16, true, true, false, false},
        {"jet4/testV2000.mdb", "Table1", "A", ColumnType::Text, 100, false, false, false, true},
        {"jet4/testV2000.mdb", "Table1", "H", ColumnType::Currency, 8, true, false, false, false},
        {"jet4/numericV2000.mdb", "test", "col2", ColumnType::Numeric, 17, true, false, false,
         false},
    };
    for (const auto& c : cases) {
        Database db = Database::open((corpus / c.file).string());
        TableDef t = db.tableDef(c.table);
        const ColumnDef* col = t.column(c.column);
        ASSERT_NE(col, nullptr) << c.column;
        EXPECT_EQ(col->type, c.type) << c.column;
        EXPECT_EQ(col->length, c.length) << c.column;
        EXPECT_EQ(col->isFixed(), c.fixed) << c.column;
        EXPECT_EQ(col->isAutoNumber(), c.autoNumber) << c.column;
        EXPECT_EQ(col->isHyperlink(), c.hyperlink) << c.column;
        EXPECT_EQ(col->compressedUnicode(), c.compressed) << c.column;
    }
    Database db = Database::open((corpus / "jet4/numericV2000.mdb").string());
    TableDef numeric = db.tableDef("test");
    const ColumnDef* n = numeric.column("col2");
    // No null check is needed here, since the loop above has already asserted that col2 exists in
    // this table.
    EXPECT_EQ(n->precision, 18);
    EXPECT_EQ(n->scale, 0);
}
