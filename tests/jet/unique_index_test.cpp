// Unique and primary indexes refuse a repeated key when the row is appended: the error names the
// index, the table and the value, the refused row leaves nothing in the file, and the rows before
// (and after) it are kept in a file our check accepts.

#include <gtest/gtest.h>

#include "TestEnv.h"

#include <filesystem>
#include <string>
#include <vector>

#include "JetDesign.h"
#include "jet/check/Check.h"
#include "jet/database/Database.h"
#include "jet/format/JetError.h"
#include "jet/write/DatabaseWriter.h"

using namespace velunder::jet;

using velunder::test::designColumn;

using velunder::test::freshTempPath;
namespace {

// Id: primary key; Code: unique text; Part/Sub: unique pair that may hold nulls; Note: memo,
// long enough to go out of the row.
TableDesign keyedTable() {
    TableDesign t;
    t.name = "Keyed";
    t.columns = {designColumn("Id", ColumnType::Long), designColumn("Code", ColumnType::Text, 20),
                 designColumn("Part", ColumnType::Long), designColumn("Sub", ColumnType::Text, 10),
                 designColumn("Note", ColumnType::Memo)};
    t.indexes = {
        IndexDesign{"PrimaryKey", {{"Id", true}}, true, true, false, true},
        IndexDesign{"CodeKey", {{"Code", true}}, false, true, false, false},
        IndexDesign{"PartSub", {{"Part", true}, {"Sub", false}}, false, true, false, false}};
    return t;
}

std::vector<Value> row(int32_t id, Value code, Value part = Null{}, Value sub = Null{}) {
    return {id, std::move(code), std::move(part), std::move(sub), std::string(5000, 'n')};
}

struct Refusal {
    const char* what;
    std::vector<Value> values;
    std::vector<std::string> message;  // parts the error must hold
};

class UniqueIndex : public ::testing::TestWithParam<JetVersion> {
  protected:
    std::string suffix() const { return GetParam() == JetVersion::Jet4 ? "4" : "3"; }
};

}  // namespace

TEST_P(UniqueIndex, RepeatedKeysAreRefusedAndLeaveNoTrace) {
    // Ids out of order, so the lookup runs on the hash table rather than the ascending shortcut.
    const std::vector<std::vector<Value>> accepted = {
        row(5, "abc", 1, "x"),       row(2, "def", 1, "y"),
        row(9, Null{}, Null{}, "x"),  // nulls repeat freely in a unique index that allows them
        row(7, Null{}, Null{}, "x"),  // same pair as the row before: holds a null, so allowed
        row(8, "ghi", 1, Null{}),    row(3, "jkl", 1, Null{}),
    };
    const std::vector<Refusal> refusals = {
        {"primary key", row(2, "zzz"), {"index 'PrimaryKey'", "table 'Keyed'", "2", "'Id'"}},
        {"primary key, first key", row(5, "zzz"), {"index 'PrimaryKey'", "5"}},
        {"text folded by case", row(11, "ABC"), {"index 'CodeKey'", "'ABC'", "'Code'"}},
        {"pair without null", row(12, "mno", 1, "Y"), {"index 'PartSub'", "Part = 1", "'Y'"}},
    };
    const std::vector<Value> last = row(20, "pqr", 2, "x");

    auto refusedPath = freshTempPath("velunder-jet-unique", "refused" + suffix() + ".mdb");
    auto cleanPath = freshTempPath("velunder-jet-unique", "clean" + suffix() + ".mdb");
    for (bool withRefusals : {true, false}) {
        DatabaseWriter w(withRefusals ? refusedPath : cleanPath, GetParam());
        size_t h = w.createTable(keyedTable());
        for (const auto& r : accepted) {
            w.appendRow(h, r);
        }
        if (withRefusals) {
            for (const auto& r : refusals) {
                try {
                    w.appendRow(h, r.values);
                    ADD_FAILURE() << r.what << ": row was accepted";
                } catch (const JetError& e) {
                    for (const auto& part : r.message) {
                        EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                            << r.what << ": " << e.what();
                    }
                }
            }
        }
        w.appendRow(h, last);
        w.close();
    }

    for (const auto& path : {refusedPath, cleanPath}) {
        CheckReport report = checkDatabase(Database::open(path.string()));
        for (const auto& p : report.problems) {
            ADD_FAILURE() << path << ": " << p;
        }
    }
    // No page of a refused row (its out-of-row memo included) reached the file.
    EXPECT_EQ(std::filesystem::file_size(refusedPath), std::filesystem::file_size(cleanPath));

    Database db = Database::open(refusedPath.string());
    RowCursor c = db.rows("Keyed");
    std::vector<int32_t> ids;
    std::vector<Value> r;
    while (c.next(r)) {
        ids.push_back(std::get<int32_t>(r[0]));
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 2, 9, 7, 8, 3, 20}));
    TableDef def = db.tableDef("Keyed");
    ASSERT_EQ(def.realIndexes.size(), 3u);
    EXPECT_EQ(def.realIndexes[0].uniqueEntries, 7u);
}

INSTANTIATE_TEST_SUITE_P(Jet, UniqueIndex, ::testing::Values(JetVersion::Jet4, JetVersion::Jet3),
                         [](const auto& info) {
                             return info.param == JetVersion::Jet4 ? "Jet4" : "Jet3";
                         });
