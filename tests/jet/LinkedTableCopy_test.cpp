// Linked tables stay links in copies to every version: their catalogue entry (type, connect
// string, foreign name, database) as the source has it. And the check finds entries of Access's
// object storage that hang under nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JetDesign.h"
#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/write/DatabaseCopy.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/SystemCatalog.h"

using namespace velunder::jet;
using velunder::test::designColumn;
using velunder::test::freshTempPath;

namespace {

// A linked table as Access stores one: type 6 under the Tables container, the file it reads in
// Database, the table's name there in ForeignName.
std::vector<Value> linkRow(const std::string& name, int16_t type, const std::string& connect,
                           const std::string& database) {
    // Columns not set below stay null.
    std::vector<Value> row(kObjectColumnCount, Null{});
    row[kObjectIdColumn] = int32_t(0);  // a new one is given
    row[kObjectParentColumn] = kTablesContainerId;
    row[kObjectNameColumn] = name;
    row[kObjectTypeColumn] = type;
    row[4] = DateTime{45000.5};
    row[5] = DateTime{45000.5};
    row[7] = int32_t(0);
    // An empty argument is stored as null, not as empty text. The ODBC link uses this, as its
    // database is named only in the connect string.
    row[8] = database.empty() ? Value(Null{}) : Value(database);
    row[9] = connect;
    row[10] = std::string("Remote Orders");
    return row;
}

// Lists the name, type, connect string, database and foreign name of each linked table in the
// order the rows are read. Comparing two such lists therefore also requires the links to keep
// their order.
std::vector<std::pair<std::string, std::vector<std::string>>> links(const Database& db) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    TableDef objects = db.tableDef("MSysObjects");
    RowCursor rows = db.rows(objects);
    std::vector<Value> row;
    // Finds a column's position by its exact name, since values in a row stand in the order of the
    // table's columns.
    auto at = [&](const char* name) {
        for (size_t i = 0; i < objects.columns.size(); ++i) {
            if (objects.columns[i].name == name) {
                return i;
            }
        }
        return size_t(0);
    };
    while (rows.next(row)) {
        const auto type = std::get<int16_t>(row[at("Type")]);
        // Type 4 is the ODBC link and type 6 the link to another database file; the rest of the
        // catalogue is left out.
        if (type != 4 && type != 6) {
            continue;
        }
        std::vector<std::string> fields{std::to_string(type)};
        for (const char* c : {"Connect", "Database", "ForeignName"}) {
            const auto* s = std::get_if<std::string>(&row[at(c)]);
            // Null gets a text of its own, so a copy that turned a null Database into an empty
            // string would not compare equal.
            fields.push_back(s ? *s : "(null)");
        }
        out.emplace_back(std::get<std::string>(row[at("Name")]), fields);
    }
    return out;
}

}  // namespace

TEST(LinkedTableCopy, LinksStayLinksInEveryVersion) {
    auto source = freshTempPath("velunder-linked", "source.mdb");
    {
        DatabaseWriter w(source, JetVersion::Jet4);
        TableDesign t;
        t.name = "Local";
        t.columns = {designColumn("Id", ColumnType::Long)};
        w.createTable(t);
        w.addCarriedObject(
            linkRow("Orders Link", 6, ";DATABASE=C:\\data\\orders.mdb", "C:\\data\\orders.mdb"),
            {});
        w.addCarriedObject(linkRow("Odbc Link", 4, "ODBC;DSN=sales;DATABASE=sales", std::string()),
                           {});
        // The writer is closed, and its scope ended, before the same file is opened for reading.
        w.close();
    }
    const Database db = Database::open(source.string());
    const auto expected = links(db);
    // Without this, a source whose links were not written would give an empty list, and copies
    // that lost them too would pass.
    ASSERT_EQ(expected.size(), 2u);
    // The source is Jet 4, so this covers a copy to an older version, one to the same version and
    // two to later ones.
    for (JetVersion v :
         {JetVersion::Jet3, JetVersion::Jet4, JetVersion::Ace12, JetVersion::Ace16}) {
        auto target =
            freshTempPath("velunder-linked", std::string("copy-") + Format::of(v).id + ".mdb");
        copyDatabase(db, target, v);
        const Database copy = Database::open(target.string());
        EXPECT_EQ(links(copy), expected) << Format::of(v).id;
        // Only the local table may be listed: a link turned into a real table during the copy
        // would appear here as a second name.
        EXPECT_EQ(copy.tableNames(), std::vector<std::string>{"Local"});
        EXPECT_TRUE(checkDatabase(copy).problems.empty()) << Format::of(v).id;
        // mdbtools reads the catalogue with the links in it.
        const std::string catalog =
            velunder::test::oracle::mdbTool("mdb-export", target, "MSysObjects");
        // Both links share this foreign name, while the connect string searched for next belongs
        // to the ODBC link alone.
        EXPECT_NE(catalog.find("Remote Orders"), std::string::npos);
        EXPECT_NE(catalog.find("ODBC;DSN=sales;DATABASE=sales"), std::string::npos);
    }
}

// An entry of MSysAccessStorage under an id the table lacks is a problem the check names.
TEST(CatalogCheck, StorageEntryUnderNothingIsNamed) {
    auto path = freshTempPath("velunder-linked", "storage.accdb");
    {
        DatabaseWriter w(path, JetVersion::Ace12);
        TableDesign t;
        t.name = "MSysAccessStorage";
        t.objectFlags = 0x8000a;
        t.columns = {designColumn("Id", ColumnType::Long),
                     designColumn("ParentId", ColumnType::Long),
                     designColumn("Name", ColumnType::Text, 128)};
        const size_t h = w.createTable(t);
        // Each tuple is id, parent and name. Entry 1 is its own parent and so forms the root,
        // entry 3 hangs under it, and entry 9 names parent 7, which is not among the ids 1, 3 and
        // 9.
        for (auto [id, parent, name] : {std::tuple{1, 1, "MSysAccessStorage_ROOT"},
                                        std::tuple{3, 1, "VBA"}, std::tuple{9, 7, "Lost"}}) {
            std::vector<Value> row{int32_t(id), int32_t(parent), std::string(name)};
            w.appendRow(h, row);
        }
        w.close();
    }
    const CheckReport r = checkDatabase(Database::open(path.string()));
    // Exactly one problem is expected, so neither the root pointing at itself nor the VBA entry
    // may be reported. The assertion also protects the access to element 0 that follows.
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0],
              "MSysAccessStorage: entry 'Lost' (id 9) hangs under 7, which the table does not "
              "have");
}
