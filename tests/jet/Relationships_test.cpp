// Relationships written by our engine, in both versions: the catalogue rows and the logical
// indexes Access keeps for them, read back by our reader, our check and mdbtools' relationship
// export; enforcement decided by the rows; what a file cannot hold refused by name; logical
// indexes sharing real indexes; and copies of Access-made files keeping their relationships.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/database/Relationships.h"
#include "jet/format/JetError.h"
#include "jet/write/DatabaseCopy.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;
using velunder::test::oracle::mdbTool;

namespace {

// In this process's own folder: test runs sharing a machine do not write over each other's files.
std::filesystem::path tempFile(const std::string& name) {
    return velunder::test::freshTempPath("velunder-jet-relationships", name);
}

ColumnDesign column(const std::string& name, ColumnType type, uint16_t length = 50) {
    ColumnDesign c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

IndexDesign primaryKey(std::vector<std::string> columns) {
    IndexDesign ix;
    ix.name = "PrimaryKey";
    ix.primaryKey = true;
    for (auto& c : columns) {
        ix.columns.push_back({c, true});
    }
    return ix;
}

IndexDesign plainIndex(const std::string& name, std::vector<std::string> columns,
                       bool unique = false) {
    IndexDesign ix;
    ix.name = name;
    ix.unique = unique;
    for (auto& c : columns) {
        ix.columns.push_back({c, true});
    }
    return ix;
}

RelationshipDesign relationship(const std::string& name, const std::string& table,
                                std::vector<std::string> columns, const std::string& referenced,
                                std::vector<std::string> referencedColumns, uint32_t flags = 0) {
    return {name, table, std::move(columns), referenced, std::move(referencedColumns), flags};
}

void expectConsistent(const std::filesystem::path& path) {
    CheckReport report = checkDatabase(Database::open(path.string()));
    for (const auto& p : report.problems) {
        ADD_FAILURE() << path << ": " << p;
    }
}

const IndexDef* logicalIndex(const TableDef& t, const std::string& name) {
    for (const auto& ix : t.indexes) {
        if (ix.name == name) {
            return &ix;
        }
    }
    return nullptr;
}

const Relationship* findRelationship(const std::vector<Relationship>& all,
                                     const std::string& name) {
    auto it =
        std::find_if(all.begin(), all.end(), [&](const Relationship& r) { return r.name == name; });
    return it == all.end() ? nullptr : &*it;
}

// mdb-schema's relationship export: its ALTER TABLE ... FOREIGN KEY lines.
std::vector<std::string> relationLines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::string text = mdbTool("mdb-schema", file, "mysql 2>/dev/null");
    size_t pos = 0;
    while ((pos = text.find("ALTER TABLE", pos)) != std::string::npos) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        if (line.find("FOREIGN KEY") != std::string::npos) {
            out.push_back(line);
        }
        pos = end;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The start of the line mdb-schema prints for a one-column relationship.
std::string relationLine(const Relationship& r) {
    return "ALTER TABLE `" + r.table + "` ADD CONSTRAINT `" + r.table + "_" + r.columns[0] +
           "_fk` FOREIGN KEY (`" + r.columns[0] + "`) REFERENCES `" + r.referencedTable + "`(`" +
           r.referencedColumns[0] + "`)";
}

class RelationshipVersions : public ::testing::TestWithParam<JetVersion> {
  protected:
    std::string suffix() const { return GetParam() == JetVersion::Jet4 ? "4" : "3"; }
};

// A shop: customers, orders of a customer (cascading), order lines with a two-column key,
// products, a link table between orders and products (many-to-many), and employees who report
// to an employee (self-reference, set to null when the manager goes).
void writeShop(DatabaseWriter& w, bool orphanLine) {
    TableDesign customers{
        "Customers",
        {column("CustomerID", ColumnType::Text, 5), column("Name", ColumnType::Text)},
        {primaryKey({"CustomerID"})}};
    TableDesign orders{
        "Orders",
        {column("OrderID", ColumnType::Long), column("CustomerID", ColumnType::Text, 5)},
        {primaryKey({"OrderID"}), plainIndex("CustomerID", {"CustomerID"})}};
    TableDesign lines{"Lines",
                      {column("OrderID", ColumnType::Long), column("LineNo", ColumnType::Integer),
                       column("Note", ColumnType::Text)},
                      {primaryKey({"OrderID", "LineNo"})}};
    TableDesign notes{"LineNotes",
                      {column("NoteID", ColumnType::Long), column("OrderID", ColumnType::Long),
                       column("LineNo", ColumnType::Integer)},
                      {primaryKey({"NoteID"})}};
    TableDesign products{
        "Products", {column("ProductID", ColumnType::Long)}, {primaryKey({"ProductID"})}};
    TableDesign link{"OrderProducts",
                     {column("OrderID", ColumnType::Long), column("ProductID", ColumnType::Long)},
                     {primaryKey({"OrderID", "ProductID"})}};
    TableDesign employees{
        "Employees",
        {column("EmployeeID", ColumnType::Long), column("ReportsTo", ColumnType::Long)},
        {primaryKey({"EmployeeID"})}};
    size_t c = w.createTable(customers);
    size_t o = w.createTable(orders);
    size_t l = w.createTable(lines);
    size_t n = w.createTable(notes);
    size_t p = w.createTable(products);
    size_t op = w.createTable(link);
    size_t e = w.createTable(employees);

    w.addRelationship(relationship("CustomersOrders", "Orders", {"CustomerID"}, "Customers",
                                   {"CustomerID"},
                                   kRelationCascadeUpdates | kRelationCascadeDeletes));
    w.addRelationship(relationship("OrdersLines", "Lines", {"OrderID"}, "Orders", {"OrderID"},
                                   kRelationCascadeDeletes));
    // The pairs in another order than the referenced primary key's.
    w.addRelationship(relationship("LinesLineNotes", "LineNotes", {"LineNo", "OrderID"}, "Lines",
                                   {"LineNo", "OrderID"}));
    w.addRelationship(
        relationship("OrdersOrderProducts", "OrderProducts", {"OrderID"}, "Orders", {"OrderID"}));
    w.addRelationship(relationship("ProductsOrderProducts", "OrderProducts", {"ProductID"},
                                   "Products", {"ProductID"}));
    w.addRelationship(relationship("EmployeesEmployees", "Employees", {"ReportsTo"}, "Employees",
                                   {"EmployeeID"}, kRelationCascadeNull));

    w.appendRow(c, std::vector<Value>{std::string("ALFKI"), std::string("Alfreds")});
    w.appendRow(c, std::vector<Value>{std::string("BONAP"), std::string("Bon app'")});
    // Keys of text compare without regard to case, as in Access.
    w.appendRow(o, std::vector<Value>{int32_t(1), std::string("alfki")});
    w.appendRow(o, std::vector<Value>{int32_t(2), std::string("BONAP")});
    w.appendRow(o, std::vector<Value>{int32_t(3), Null{}});
    w.appendRow(l, std::vector<Value>{int32_t(1), int16_t(1), std::string("a")});
    w.appendRow(l, std::vector<Value>{int32_t(1), int16_t(2), std::string("b")});
    w.appendRow(l, std::vector<Value>{int32_t(orphanLine ? 9 : 2), int16_t(1), std::string("c")});
    w.appendRow(n, std::vector<Value>{int32_t(1), int32_t(1), int16_t(2)});
    w.appendRow(n, std::vector<Value>{int32_t(2), Null{}, Null{}});
    w.appendRow(p, std::vector<Value>{int32_t(10)});
    w.appendRow(p, std::vector<Value>{int32_t(11)});
    w.appendRow(op, std::vector<Value>{int32_t(1), int32_t(10)});
    w.appendRow(op, std::vector<Value>{int32_t(1), int32_t(11)});
    w.appendRow(op, std::vector<Value>{int32_t(2), int32_t(10)});
    w.appendRow(e, std::vector<Value>{int32_t(1), Null{}});
    w.appendRow(e, std::vector<Value>{int32_t(2), int32_t(1)});
}

}  // namespace

TEST_P(RelationshipVersions, EnforcedRelationshipsAsAccessStoresThem) {
    auto path = tempFile("shop" + suffix() + ".mdb");
    {
        DatabaseWriter w(path, GetParam());
        writeShop(w, false);
        w.close();
        for (const auto& o : w.relationships()) {
            EXPECT_TRUE(o.enforced) << o.name;
            EXPECT_EQ(o.orphanRows, 0u) << o.name;
            EXPECT_EQ(o.name, o.requestedName);
        }
    }
    expectConsistent(path);
    Database db = Database::open(path.string());

    auto all = readRelationships(db);
    ASSERT_EQ(all.size(), 6u);
    const Relationship* co = findRelationship(all, "CustomersOrders");
    ASSERT_TRUE(co);
    EXPECT_EQ(co->table, "Orders");
    EXPECT_EQ(co->referencedTable, "Customers");
    EXPECT_EQ(co->flags, kRelationCascadeUpdates | kRelationCascadeDeletes);
    const Relationship* notes = findRelationship(all, "LinesLineNotes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->columns, (std::vector<std::string>{"LineNo", "OrderID"}));
    EXPECT_EQ(notes->referencedColumns, (std::vector<std::string>{"LineNo", "OrderID"}));
    EXPECT_EQ(findRelationship(all, "EmployeesEmployees")->flags, kRelationCascadeNull);

    // The foreign-key side: the relationship's index shares the plain index over its column.
    TableDef orders = db.tableDef("Orders");
    const IndexDef* fk = logicalIndex(orders, "CustomersOrders");
    ASSERT_TRUE(fk);
    EXPECT_TRUE(fk->foreignKey());
    EXPECT_EQ(fk->relationshipSide, kRelationSideForeign);
    EXPECT_EQ(fk->realIndex, logicalIndex(orders, "CustomerID")->realIndex);
    EXPECT_EQ(fk->cascadeUpdate, kCascadeByteCascade);
    EXPECT_EQ(fk->cascadeDelete, kCascadeByteCascade);
    // The referenced side: a hidden index named after its number, on the primary key's real
    // index, pointing back.
    TableDef customers = db.tableDef("Customers");
    const IndexDef* hidden = logicalIndex(customers, ".rB");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->number, 1u);
    EXPECT_EQ(hidden->realIndex, logicalIndex(customers, "PrimaryKey")->realIndex);
    EXPECT_EQ(hidden->relatedTablePage, orders.tdefPage);
    EXPECT_EQ(hidden->relatedIndex, int32_t(fk->number));
    EXPECT_EQ(fk->relatedIndex, int32_t(hidden->number));
    EXPECT_EQ(fk->relatedTablePage, customers.tdefPage);
    // Orders is referenced twice: its hidden indexes take the next numbers.
    EXPECT_TRUE(logicalIndex(orders, ".rD"));
    EXPECT_TRUE(logicalIndex(orders, ".rE"));
    // The link table's foreign key without an index of its own gets a real index of its own.
    TableDef link = db.tableDef("OrderProducts");
    EXPECT_EQ(link.realIndexes.size(), 3u);
    EXPECT_EQ(logicalIndex(link, "ProductsOrderProducts")->columns.at(0).name, "ProductID");
    // Self-reference: both indexes in one table, each naming the other.
    TableDef employees = db.tableDef("Employees");
    const IndexDef* up = logicalIndex(employees, "EmployeesEmployees");
    const IndexDef* down = logicalIndex(employees, ".rB");
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->relatedIndex, int32_t(down->number));
    EXPECT_EQ(down->relatedIndex, int32_t(up->number));
    EXPECT_EQ(up->cascadeDelete, kCascadeByteSetNull);

    // mdbtools reads them as relationships with their rules, one line per column pair.
    auto lines = relationLines(path);
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_TRUE(has("`LineNotes_LineNo_fk` FOREIGN KEY (`LineNo`) REFERENCES `Lines`(`LineNo`)"));
    EXPECT_TRUE(
        has("`LineNotes_OrderID_fk` FOREIGN KEY (`OrderID`) REFERENCES `Lines`(`OrderID`)"));
    EXPECT_TRUE(
        has("ALTER TABLE `Orders` ADD CONSTRAINT `Orders_CustomerID_fk` FOREIGN KEY "
            "(`CustomerID`) REFERENCES `Customers`(`CustomerID`) ON UPDATE CASCADE ON "
            "DELETE CASCADE;"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("REFERENCES `Products`(`ProductID`);"));
}

// A row changed on disk after the file was written: the check finds the order that now names no
// customer, and finds the same with its keys through scratch files (a budget of a few hundred
// bytes) as in memory.
TEST_P(RelationshipVersions, CheckFindsRowsNamingNoRowWithinAnyBudget) {
    auto path = tempFile("damaged-shop" + suffix() + ".mdb");
    {
        DatabaseWriter w(path, GetParam());
        writeShop(w, false);
        w.close();
    }
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Order 1's customer "alfki", stored as one byte a character or as UTF-16, becomes "alfkx".
    const std::string narrow = "alfki";
    const std::string wide("a\0l\0f\0k\0i\0", 10);
    bool changed = false;
    for (const std::string& pattern : {narrow, wide}) {
        auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
        if (at != bytes.end()) {
            at[pattern == narrow ? 4 : 8] = 'x';
            changed = true;
            break;
        }
    }
    ASSERT_TRUE(changed);

    const Database db = Database::openBytes(bytes);
    const CheckReport inMemory = checkDatabase(db);
    const std::string orphan =
        "relationship 'CustomersOrders': it is enforced, yet 1 rows of table 'Orders' name no "
        "row of table 'Customers'";
    EXPECT_NE(std::find(inMemory.problems.begin(), inMemory.problems.end(), orphan),
              inMemory.problems.end())
        << ::testing::PrintToString(inMemory.problems);
    const auto scratch = std::filesystem::path(::testing::TempDir()) / "check";
    EXPECT_EQ(checkDatabase(db, 256, scratch).problems, inMemory.problems);

    // Those keys do go to disk: without a scratch folder the check stops with an error naming
    // it, not with problems of the file.
    const auto missing = std::filesystem::path(::testing::TempDir()) / "no-such-folder" / "check";
    try {
        checkDatabase(db, 256, missing);
        ADD_FAILURE() << "checked without its scratch folder";
    } catch (const ScratchFileError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

// An Access 97 text whose key is not known (Æ before an accented letter) leaves its rows out of
// the comparison, with a note: it is no problem of the file, as it is none for the indexes. Such
// text comes only from Access, so the rows are written as "ÆQ1" and the Q turned into é on disk.
TEST(RelationshipKeys, Access97RowsWithoutAKnownKeyAreNotedNotFailed) {
    auto path = tempFile("ligature97.mdb");
    {
        DatabaseWriter w(path, JetVersion::Jet3);
        size_t makers = w.createTable(
            {"Makers", {column("Code", ColumnType::Text, 5)}, {primaryKey({"Code"})}});
        size_t items = w.createTable(
            {"Items",
             {column("ItemID", ColumnType::Long), column("Maker", ColumnType::Text, 5)},
             {primaryKey({"ItemID"})}});
        w.addRelationship(relationship("MakersItems", "Items", {"Maker"}, "Makers", {"Code"}));
        for (const char* code : {"\xC3\x86Q1", "plain"}) {
            w.appendRow(makers, std::vector<Value>{std::string(code)});
        }
        w.appendRow(items, std::vector<Value>{int32_t(1), std::string("\xC3\x86Q1")});
        w.appendRow(items, std::vector<Value>{int32_t(2), std::string("plain")});
        w.close();
        EXPECT_TRUE(w.relationships().at(0).enforced);
    }
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::vector<uint8_t> stored{0xC6, 'Q', '1'};  // Æ in code page 1252
    int changed = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), stored.begin(), stored.end())) != bytes.end();) {
        at[1] = 0xE9;
        ++changed;
    }
    ASSERT_EQ(changed, 2);

    const CheckReport report = checkDatabase(Database::openBytes(bytes));
    EXPECT_EQ(report.problems, std::vector<std::string>{});
    const std::string noted =
        "relationship 'MakersItems': 1 rows of table 'Items' were not compared with table "
        "'Makers'";
    EXPECT_TRUE(std::any_of(report.notes.begin(), report.notes.end(), [&](const std::string& n) {
        return n.starts_with(noted);
    })) << ::testing::PrintToString(report.notes);
}

TEST_P(RelationshipVersions, OrphanRowsLeaveTheRelationshipUnenforced) {
    auto path = tempFile("orphans" + suffix() + ".mdb");
    {
        DatabaseWriter w(path, GetParam());
        writeShop(w, true);
        w.close();
        for (const auto& o : w.relationships()) {
            if (o.name == "OrdersLines") {
                EXPECT_FALSE(o.enforced);
                EXPECT_EQ(o.orphanRows, 1u);
                EXPECT_EQ(o.flags, kRelationNotEnforced);  // its cascade goes with enforcement
                auto remark = relationshipRemark(o);
                ASSERT_TRUE(remark);
                EXPECT_NE(remark->find("1 row of table 'Lines' names no row of table 'Orders'"),
                          std::string::npos)
                    << *remark;
            } else {
                EXPECT_TRUE(o.enforced) << o.name;
            }
        }
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    EXPECT_FALSE(findRelationship(readRelationships(db), "OrdersLines")->enforced());
    TableDef lines = db.tableDef("Lines");
    EXPECT_FALSE(logicalIndex(lines, "OrdersLines"));
    // Its index over OrderID alone was not kept: only the primary key and the hidden index of
    // LinesLineNotes remain.
    EXPECT_EQ(lines.realIndexes.size(), 1u);
    TableDef orders = db.tableDef("Orders");
    for (const auto& ix : orders.indexes) {
        EXPECT_NE(ix.relatedTablePage, lines.tdefPage) << ix.name;
    }
}

TEST_P(RelationshipVersions, WhatAccessCannotHoldIsRefusedByName) {
    auto path = tempFile("refused" + suffix() + ".mdb");
    DatabaseWriter w(path, GetParam());
    w.createTable({"Parent",
                   {column("ID", ColumnType::Long), column("Code", ColumnType::Text, 10),
                    column("Memo", ColumnType::Memo)},
                   {primaryKey({"ID"}), plainIndex("Code", {"Code"})}});
    w.createTable({"Child",
                   {column("ID", ColumnType::Long), column("ParentID", ColumnType::Integer),
                    column("Code", ColumnType::Text, 10), column("Memo", ColumnType::Memo)},
                   {primaryKey({"ID"})}});
    struct Case {
        RelationshipDesign request;
        std::string says;
    };
    const std::vector<Case> cases{
        {relationship("NoUnique", "Child", {"Code"}, "Parent", {"Code"}),
         "of table 'Parent' have no unique index"},
        {relationship("Types", "Child", {"ParentID"}, "Parent", {"ID"}), "one type only"},
        {relationship("Memo", "Child", {"Memo"}, "Parent", {"Memo"}, kRelationNotEnforced),
         "cannot take part in a relationship"},
        {relationship("Cascade", "Child", {"Code"}, "Parent", {"Code"},
                      kRelationNotEnforced | kRelationCascadeDeletes),
         "cascades need enforced integrity"},
        {relationship("Missing", "Child", {"Nope"}, "Parent", {"ID"}), "has no column 'Nope'"},
        {relationship("NoTable", "Child", {"ID"}, "Nowhere", {"ID"}), "no table named 'Nowhere'"},
        {relationship("Pairs", "Child", {"ID", "Code"}, "Parent", {"ID"}), "pairs 2 columns"},
        {relationship("Bad.Name", "Child", {"ID"}, "Parent", {"ID"}), "names cannot hold"},
    };
    for (const auto& c : cases) {
        try {
            w.addRelationship(c.request);
            ADD_FAILURE() << c.request.name << " was accepted";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Unenforced, a relationship needs no unique index; a name is taken once.
    w.addRelationship(
        relationship("Loose", "Child", {"Code"}, "Parent", {"Code"}, kRelationNotEnforced));
    EXPECT_THROW(w.addRelationship(relationship("LOOSE", "Child", {"ID"}, "Parent", {"ID"})),
                 JetError);
    w.close();
    expectConsistent(path);
    auto all = readRelationships(Database::open(path.string()));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].flags, kRelationNotEnforced);
}

// A MySQL server gives every foreign key an index of the same name; the relationship takes that
// index over. An index of the name that is not just for the foreign key makes it take another.
TEST_P(RelationshipVersions, AnIndexOfTheRelationshipsNameIsTakenOverOrAvoided) {
    auto path = tempFile("names" + suffix() + ".mdb");
    {
        DatabaseWriter w(path, GetParam());
        w.createTable({"p", {column("id", ColumnType::Long)}, {primaryKey({"id"})}});
        w.createTable(
            {"c",
             {column("id", ColumnType::Long), column("a", ColumnType::Long),
              column("b", ColumnType::Long)},
             {primaryKey({"id"}), plainIndex("fk_a", {"a"}), plainIndex("fk_b", {"b"}, true)}});
        w.addRelationship(relationship("fk_a", "c", {"a"}, "p", {"id"}));
        w.addRelationship(relationship("fk_b", "c", {"b"}, "p", {"id"}));
        w.close();
        ASSERT_EQ(w.relationships().size(), 2u);
        EXPECT_EQ(w.relationships()[0].name, "fk_a");
        EXPECT_EQ(w.relationships()[1].name, "fk_b1");
        EXPECT_NE(relationshipRemark(w.relationships()[1])->find("is named 'fk_b1'"),
                  std::string::npos);
    }
    expectConsistent(path);
    Database db = Database::open(path.string());
    TableDef c = db.tableDef("c");
    EXPECT_EQ(c.indexes.size(), 4u);  // PrimaryKey, fk_a (now the relationship's), fk_b, fk_b1
    EXPECT_TRUE(logicalIndex(c, "fk_a")->foreignKey());
    EXPECT_FALSE(logicalIndex(c, "fk_b")->foreignKey());
    EXPECT_TRUE(logicalIndex(c, "fk_b")->unique());
    EXPECT_TRUE(logicalIndex(c, "fk_b1")->foreignKey());
    auto all = readRelationships(db);
    EXPECT_TRUE(findRelationship(all, "fk_b1"));
    // fk_b's columns are unique on both sides: one-to-one.
    EXPECT_TRUE(findRelationship(all, "fk_b1")->oneToOne());
    EXPECT_FALSE(findRelationship(all, "fk_a")->oneToOne());
}

// Several logical indexes over the same columns keep their names and flags; alike ones share a
// real index, as in Access.
TEST_P(RelationshipVersions, LogicalIndexesShareRealIndexes) {
    auto path = tempFile("shared" + suffix() + ".mdb");
    {
        DatabaseWriter w(path, GetParam());
        size_t t = w.createTable({"t",
                                  {column("id", ColumnType::Long), column("x", ColumnType::Long)},
                                  {plainIndex("id", {"id"}), primaryKey({"id"}),
                                   plainIndex("x1", {"x"}), plainIndex("x2", {"x"})}});
        w.appendRow(t, std::vector<Value>{int32_t(1), int32_t(5)});
        // The primary key refuses a second 1 although the plain index over id would take it.
        EXPECT_THROW(w.appendRow(t, std::vector<Value>{int32_t(1), int32_t(5)}), JetError);
        w.appendRow(t, std::vector<Value>{int32_t(2), int32_t(5)});
        w.close();
    }
    expectConsistent(path);
    TableDef t = Database::open(path.string()).tableDef("t");
    ASSERT_EQ(t.indexes.size(), 4u);
    EXPECT_EQ(t.realIndexes.size(), 3u);
    EXPECT_TRUE(logicalIndex(t, "PrimaryKey")->primaryKey());
    EXPECT_TRUE(logicalIndex(t, "PrimaryKey")->unique());
    EXPECT_FALSE(logicalIndex(t, "id")->unique());
    EXPECT_NE(logicalIndex(t, "id")->realIndex, logicalIndex(t, "PrimaryKey")->realIndex);
    EXPECT_EQ(logicalIndex(t, "x1")->realIndex, logicalIndex(t, "x2")->realIndex);
}

INSTANTIATE_TEST_SUITE_P(Versions, RelationshipVersions,
                         ::testing::Values(JetVersion::Jet4, JetVersion::Jet3),
                         [](const ::testing::TestParamInfo<JetVersion>& info) {
                             return info.param == JetVersion::Jet4 ? "Access2000" : "Access97";
                         });

// Access-made files copied into both versions keep every relationship with its flags, their
// indexes, and every logical index of their tables (a plain index and the primary key over the
// same column among them).
TEST(RelationshipCopies, CorpusFilesKeepTheirRelationships) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    for (const char* name : {"jet3/nwind.mdb", "jet4/indexTestV2000.mdb", "jet4/testV2000.mdb"}) {
        Database source = Database::open((corpus / name).string());
        for (JetVersion v : {JetVersion::Jet4, JetVersion::Jet3}) {
            SCOPED_TRACE(std::string(name) + (v == JetVersion::Jet4 ? " -> 2000" : " -> 97"));
            // Those among Access's own tables go along only where its objects do: into a file of
            // the source's own format.
            const bool sameFormat =
                (v == JetVersion::Jet3) == (std::string(name).rfind("jet3", 0) == 0);
            std::vector<Relationship> wanted;
            for (const auto& r : readRelationships(source)) {
                if (sameFormat || r.name.rfind("MSys", 0) != 0) {
                    wanted.push_back(r);
                }
            }
            auto path = tempFile(std::filesystem::path(name).stem().string() +
                                 (v == JetVersion::Jet4 ? "4" : "3") + ".mdb");
            std::vector<std::string> notices;
            CopyOptions options;
            options.notice = [&](const std::string& t) {
                // Forms and reports of nwind stay out of an Access 2000 copy: not this test's.
                if (t.rfind("Access objects left out", 0) != 0) {
                    notices.push_back(t);
                }
            };
            copyDatabase(source, path, v, options);
            EXPECT_TRUE(notices.empty()) << ::testing::PrintToString(notices);
            expectConsistent(path);
            Database copy = Database::open(path.string());
            auto got = readRelationships(copy);
            ASSERT_EQ(got.size(), wanted.size());
            for (const auto& r : wanted) {
                const Relationship* c = findRelationship(got, r.name);
                ASSERT_TRUE(c) << r.name;
                EXPECT_EQ(c->flags, r.flags) << r.name;
                EXPECT_EQ(c->table, r.table);
                EXPECT_EQ(c->columns, r.columns);
                EXPECT_EQ(c->referencedTable, r.referencedTable);
                EXPECT_EQ(c->referencedColumns, r.referencedColumns);
            }
            for (const auto& tableName : source.tableNames()) {
                TableDef a = source.tableDef(tableName);
                TableDef b = copy.tableDef(tableName);
                ASSERT_EQ(b.indexes.size(), a.indexes.size()) << tableName;
                for (const auto& ix : a.indexes) {
                    const IndexDef* other = logicalIndex(b, ix.name);
                    ASSERT_TRUE(other) << tableName << " lost index " << ix.name;
                    EXPECT_EQ(other->kind, ix.kind) << tableName << "." << ix.name;
                    EXPECT_EQ(other->flags & 0x0F, ix.flags & 0x0F) << tableName << "." << ix.name;
                    EXPECT_EQ(other->relationshipSide, ix.relationshipSide) << ix.name;
                    EXPECT_EQ(other->cascadeUpdate, ix.cascadeUpdate) << ix.name;
                    EXPECT_EQ(other->cascadeDelete, ix.cascadeDelete) << ix.name;
                }
            }
            // mdbtools sees each of them (it misses some in the Access-made indexTestV2000).
            auto lines = relationLines(path);
            ASSERT_EQ(lines.size(), wanted.size());
            for (const auto& r : wanted) {
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                    return l.rfind(relationLine(r), 0) == 0;
                })) << relationLine(r);
            }
        }
    }
}

// Without relationships the copy has none, and no index of theirs.
TEST(RelationshipCopies, LeftOutOnRequest) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    Database source = Database::open((corpus / "jet3/nwind.mdb").string());
    auto path = tempFile("nwind-plain.mdb");
    CopyOptions options;
    options.relationships = false;
    copyDatabase(source, path, JetVersion::Jet4, options);
    expectConsistent(path);
    Database copy = Database::open(path.string());
    EXPECT_TRUE(readRelationships(copy).empty());
    for (const auto& tableName : copy.tableNames()) {
        for (const auto& ix : copy.tableDef(tableName).indexes) {
            EXPECT_FALSE(ix.foreignKey()) << tableName << "." << ix.name;
        }
    }
}
