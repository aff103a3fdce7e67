// Saved queries written by the engine: read back by our reader and listed and printed by
// mdb-queries in every version, and refused, with the query named, where the name is taken or a
// row does not fit the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JetDesign.h"
#include "OracleReaders.h"
#include "TestEnv.h"
#include "jet/check/Check.h"
#include "jet/database/SavedQuery.h"
#include "jet/format/JetError.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;
using velunder::test::freshTempPath;
using velunder::test::oracle::mdbTool;

namespace {

// Arguments left out stay empty optionals, which are not the same as zero or an empty string:
// row(1, {}, {}, {}, 1) has a flag but no text and no extra value.
QueryRow row(int attribute, std::optional<std::string> expression = {},
             std::optional<std::string> name1 = {}, std::optional<std::string> name2 = {},
             std::optional<int> flag = {}, std::optional<int32_t> extra = {}) {
    return QueryRow{attribute, std::move(expression), std::move(name1), std::move(name2), flag,
                    extra};
}

// SELECT DISTINCT over two tables, a parameter, a join, WHERE and ORDER BY: several rows of one
// attribute, so their order numbers count up.
SavedQuery selectQuery(bool withExtra) {
    // withExtra puts a value of 0, not an empty one, in the fourth row. Only formats with an
    // LvExtra column can hold it, so callers writing Jet 3 pass false.
    SavedQuery q;
    q.name = "Cheap Items";
    q.id = 12345;  // ignored
    // Twelve rows. The refusal messages count from 1, so the parameter row is row 4 and a row
    // appended by a test is row 13.
    q.rows = {row(0),
              row(255),
              row(1, {}, {}, {}, 1),
              row(2, {}, "MaxPrice", {}, 7, withExtra ? std::optional<int32_t>(0) : std::nullopt),
              row(3, {}, {}, {}, 2),
              row(5, {}, "Items"),
              row(5, {}, "Kinds", "K"),
              row(6, "Items.Name", {}, {}, 0),
              row(6, "K.Label", "Kind", {}, 0),
              row(7, "Items.Kind = K.Id", "Items", "K", 1),
              row(8, "Items.Price<[MaxPrice]"),
              row(11, "Items.Name")};
    return q;
}

// Compares position by position, so a changed row order counts as a difference. The optional
// fields must also agree on being set: an extra value of 0 does not equal an absent one.
bool sameRows(const std::vector<QueryRow>& a, const std::vector<QueryRow>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].attribute != b[i].attribute || a[i].expression != b[i].expression ||
            a[i].name1 != b[i].name1 || a[i].name2 != b[i].name2 || a[i].flag != b[i].flag ||
            a[i].extra != b[i].extra) {
            return false;
        }
    }
    return true;
}

// Both tables stay empty. The queries refer to them by name, and those names also serve the tests
// that check for clashes and count tables.
void addTables(DatabaseWriter& w) {
    using velunder::test::designColumn;
    TableDesign items;
    items.name = "Items";
    items.columns = {designColumn("Name", ColumnType::Text, 50),
                     designColumn("Kind", ColumnType::Long),
                     designColumn("Price", ColumnType::Currency)};
    w.createTable(items);
    TableDesign kinds;
    kinds.name = "Kinds";
    kinds.columns = {designColumn("Id", ColumnType::Long),
                     designColumn("Label", ColumnType::Text, 50)};
    w.createTable(kinds);
}

class QueryWriterVersions : public ::testing::TestWithParam<JetVersion> {};

}  // namespace

TEST_P(QueryWriterVersions, QueriesReadBackHereAndInMdbtools) {
    const Format& format = Format::of(GetParam());
    // Taken from the format's own description of its catalog instead of the version number, so the
    // extra value is written wherever the column exists.
    const bool jet3 = !format.catalog.queriesHaveLvExtra;
    // The format id in the file name keeps the four instances of this test from sharing a file.
    auto path = freshTempPath(
        "velunder-query-writer",
        std::string("q-") + format.id + (format.has.officeEncryption ? ".accdb" : ".mdb"));
    DatabaseWriter w(path, GetParam());
    addTables(w);
    // Where LvExtra exists, the stored 0 must come back as 0; in Jet 3 the field must come back
    // empty. sameRows tells the two apart.
    const SavedQuery select = selectQuery(!jet3);
    w.addSavedQuery(select);
    SavedQuery update;
    update.name = "Raise Prices";
    update.objectFlags = 0x30;
    update.rows = {row(0), row(255), row(1, {}, {}, {}, 4), row(5, {}, "Items"),
                   row(6, "[Price]*1.1", "Items.Price", {}, 0)};
    const Bytes props{'K', 'K', 'D', 0};  // carried as given, not interpreted
    w.addSavedQuery(update, props);
    // A taken name (letter case aside) and a row the file cannot hold leave no trace.
    SavedQuery taken = update;
    // Differs from the stored "Raise Prices" in letter case alone. The second attempt, "ITEMS",
    // clashes with a table instead, since queries and tables share one set of names.
    taken.name = "raise prices";
    EXPECT_THROW(w.addSavedQuery(taken), JetError);
    taken.name = "ITEMS";
    EXPECT_THROW(w.addSavedQuery(taken), JetError);
    w.close();

    Database db = Database::open(path.string());
    std::vector<SavedQuery> back = readSavedQueries(db);
    // An assertion that stops the test, because the lines below index back[0] and back[1].
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, select.name);
    EXPECT_EQ(back[0].objectFlags, 0u);
    EXPECT_TRUE(sameRows(back[0].rows, select.rows));
    EXPECT_EQ(back[1].name, update.name);
    EXPECT_EQ(back[1].objectFlags, 0x30u);
    EXPECT_TRUE(sameRows(back[1].rows, update.rows));
    // Compared with each other, not with the 12345 set in selectQuery, as that id is not kept.
    EXPECT_NE(back[0].id, back[1].id);
    // The property bytes were passed beside the query, not inside it, so they are looked up in the
    // catalog entry of the same name.
    for (const CatalogEntry& e : db.catalog()) {
        if (e.name == update.name) {
            EXPECT_EQ(e.lvProp, props);
        }
    }
    EXPECT_TRUE(checkDatabase(db).problems.empty());

    EXPECT_EQ(mdbTool("mdb-queries", path, "-1"), "Cheap Items\nRaise Prices\n");
    const std::string sql = mdbTool("mdb-queries", path, "'Cheap Items'");
    EXPECT_NE(sql.find("Items.Name"), std::string::npos) << sql;
    EXPECT_NE(sql.find("Items.Price<[MaxPrice]"), std::string::npos) << sql;
}

INSTANTIATE_TEST_SUITE_P(Jet, QueryWriterVersions,
                         ::testing::Values(JetVersion::Jet3, JetVersion::Jet4, JetVersion::Ace12,
                                           JetVersion::Ace16),
                         [](const auto& info) { return std::string(Format::of(info.param).id); });

// Each refusal names the query and what is wrong; the query is then not in the file, and a table
// cannot take a query's name either.
TEST(QueryWriter, RefusalsNameTheQuery) {
    auto path = freshTempPath("velunder-query-writer", "refused.mdb");
    // One writer serves all the refusals and the accepted query after them, so anything a refused
    // attempt left behind would show up in the final counts and check.
    DatabaseWriter w(path, JetVersion::Jet3);
    addTables(w);
    struct Case {
        const char* why;
        SavedQuery query;
        const char* message;
    };
    SavedQuery longName = selectQuery(false);
    // 256 characters is one more than a Jet text column can hold.
    longName.rows.push_back(row(5, {}, std::string(256, 'x')));
    // Even an extra value of 0 is refused: what matters is that the value is present, not what it
    // is.
    SavedQuery extra = selectQuery(true);
    SavedQuery bigFlag = selectQuery(false);
    // An Integer is a signed 16-bit number, so 32767 is the largest flag that fits.
    bigFlag.rows.push_back(row(6, "1", {}, {}, 70000));
    SavedQuery notLatin = selectQuery(false);
    notLatin.name = "Запрос";
    SavedQuery badName = selectQuery(false);
    badName.name = "a.b";
    const std::vector<Case> cases = {
        {"text longer than its column", longName, "saved query 'Cheap Items', row 13"},
        {"LvExtra in a Jet 3 file", extra, "row 4 has an LvExtra value (0)"},
        {"flag beyond an Integer", bigFlag, "row 13 has flag 70000"},
        {"name outside the code page", notLatin, "saved query 'Запрос'"},
        {"name with a dot", badName, "saved query 'a.b'"},
    };
    for (const Case& c : cases) {
        try {
            w.addSavedQuery(c.query);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const JetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.why << ": " << e.what();
        }
    }
    // Three of the refused queries had this same name. That it is accepted now shows they did not
    // reserve it.
    w.addSavedQuery(selectQuery(false));
    TableDesign clash;
    clash.name = "cheap items";
    clash.columns = {velunder::test::designColumn("A", ColumnType::Long)};
    EXPECT_THROW(w.createTable(clash), JetError);
    w.close();
    Database db = Database::open(path.string());
    ASSERT_EQ(readSavedQueries(db).size(), 1u);
    // Items and Kinds; the refused "cheap items" table must not be listed.
    EXPECT_EQ(db.tableNames().size(), 2u);
    EXPECT_TRUE(checkDatabase(db).problems.empty());
}

// Enough queries that MSysObjects and MSysQueries fill many pages, with expressions long enough
// to leave their rows: every query reads back with its own rows, here and in mdbtools.
TEST(QueryWriter, ManyQueriesOnManyPagesReadBack) {
    auto path = freshTempPath("velunder-query-writer", "many.accdb");
    DatabaseWriter w(path, JetVersion::Ace12);
    addTables(w);
    constexpr int kQueries = 600;
    for (int i = 0; i < kQueries; ++i) {
        SavedQuery q = selectQuery(true);
        q.name = "Query " + std::to_string(i);
        // The run of x grows with the query number, from 300 characters in query 0 to 899 in query
        // 599, so the expressions differ in length from query to query.
        q.rows.push_back(row(8, "Items.Name<>'" + std::string(size_t(300 + i), 'x') + "'"));
        w.addSavedQuery(q);
    }
    w.close();
    Database db = Database::open(path.string());
    std::vector<SavedQuery> back = readSavedQueries(db);
    ASSERT_EQ(back.size(), size_t(kQueries));
    for (const SavedQuery& q : back) {
        // Twelve rows from selectQuery plus the one appended. Stopping here on a mismatch also
        // protects the rows[2] access below, which expects the third row written, attribute 1, to
        // be third again.
        ASSERT_EQ(q.rows.size(), selectQuery(true).rows.size() + 1) << q.name;
        EXPECT_EQ(q.rows[2].attribute, 1) << q.name;
    }
    EXPECT_TRUE(checkDatabase(db).problems.empty());
    const std::string sql = mdbTool("mdb-queries", path, "'Query 599'");
    // 300 + 599 = 899, so the last and longest expression must be printed whole, without being cut
    // where it left its row.
    EXPECT_NE(sql.find(std::string(899, 'x')), std::string::npos);
}
