// The tables complex columns become on the server: their names, their key and value columns, and
// the owner table as the catalogue shows it beside them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adox/ChildTables.h"
#include "adox/DataType.h"
#include "adox/JetSchema.h"
#include "jet/format/Flags.h"
#include "jet/format/Format.h"

namespace velunder::adox {
namespace {

using jet::ColumnType;

// The default length is the 4 bytes of a Long. The number is what index definitions use to refer
// to the column, so it has to agree with the column's place in the table.
jet::ColumnDef column(const std::string& name, ColumnType type, uint16_t number,
                      uint16_t length = 4) {
    jet::ColumnDef c;
    c.name = name;
    c.type = type;
    c.typeCode = static_cast<uint8_t>(type);
    c.number = number;
    c.length = length;
    return c;
}

// A table `Orders` with a Long `ID`, the complex column `Photos` and an index on it, and, when
// asked, a primary key on `keyColumn`.
jet::TableDef owner(bool primaryKey, const std::string& keyColumn = "ID") {
    jet::TableDef t;
    t.name = "Orders";
    t.columns.push_back(column(keyColumn, ColumnType::Long, 0));
    // Makes the key a counter, so that a test can show the child's copy of it is not one.
    t.columns.back().flags = jet::kColumnAutoLong | jet::kColumnFixed;
    t.columns.push_back(column("Photos", ColumnType::Complex, 1));
    jet::IndexDef onPhotos;
    onPhotos.name = "Photos_ABC";
    // 1 is the number given to Photos above. This index is present with or without a primary key,
    // which lets the catalogue test see whether it is kept.
    onPhotos.columns.push_back({1, "Photos", true});
    t.indexes.push_back(onPhotos);
    if (primaryKey) {
        jet::IndexDef pk;
        pk.name = "PrimaryKey";
        pk.kind = jet::IndexKind::PrimaryKey;
        pk.flags = jet::kIndexUnique;
        pk.columns.push_back({0, keyColumn, true});
        t.indexes.push_back(pk);
    }
    return t;
}

// One attachment under complex id 7, with FileFlags and FileTimeStamp null. FileURL is declared
// either way, but holds a value only when asked; that value decides whether the child table gets
// the column.
jet::ComplexValues attachments(bool withUrl) {
    jet::ComplexValues v;
    v.kind = jet::ComplexKind::Attachment;
    for (auto [name, type] :
         std::vector<std::pair<const char*, ColumnType>>{{"FileData", ColumnType::Ole},
                                                         {"FileFlags", ColumnType::Long},
                                                         {"FileName", ColumnType::Text},
                                                         {"FileTimeStamp", ColumnType::DateTime},
                                                         {"FileType", ColumnType::Text},
                                                         {"FileURL", ColumnType::Memo}}) {
        // Names, columns and the values of each row are parallel lists, so all three must keep the
        // order of this list. A text length is in bytes: 510 is 255 characters of two bytes.
        v.names.push_back(name);
        v.columns.push_back(column(name, type, 0, type == ColumnType::Text ? 510 : 0));
    }
    // The explicit jet::Value gives both branches of the conditional a common type, which a string
    // and a Null do not have.
    v.byId[7].push_back({jet::Bytes{1, 2}, jet::Null{}, std::string("a.txt"), jet::Null{},
                         std::string("txt"),
                         withUrl ? jet::Value(std::string("http://x/a.txt")) : jet::Null{}});
    return v;
}

// Column names in table order, so that one comparison checks selection, renaming and order.
std::vector<std::string> names(const jet::TableDef& def) {
    std::vector<std::string> out;
    for (const auto& c : def.columns) {
        out.push_back(c.name);
    }
    return out;
}

// Each case starts with the names already in use and claims further ones in turn. A claimed name
// counts as taken for the next claim: A with B_C gives A_B_C, so A_B with C gets A_B_C_2. The
// number counts towards the 64 characters, so the column part shrinks to make room: 40 + 1 + 21 +
// 2. If the cut leaves a blank at the end, the blank is dropped, and 61 + "_a " becomes 63
// characters.
TEST(ChildTableNames, TableAndColumnCutToSixtyFourCharactersAndNumberedApart) {
    const std::string t40(40, 'T');
    const std::string c40(40, 'C');
    struct Case {
        const char* what;
        std::vector<std::string> taken;
        std::vector<std::pair<std::string, std::string>> claims;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain", {"Orders"}, {{"Orders", "Photos"}}, {"Orders_Photos"}},
        {"a table of the name, letter case aside",
         {"Orders", "orders_photos"},
         {{"Orders", "Photos"}},
         {"Orders_Photos_2"}},
        {"a view and the next number",
         {"Orders", "Orders_Photos", "ORDERS_PHOTOS_2"},
         {{"Orders", "Photos"}},
         {"Orders_Photos_3"}},
        {"two columns that join to one name",
         {"A", "A_B"},
         {{"A", "B_C"}, {"A_B", "C"}},
         {"A_B_C", "A_B_C_2"}},
        {"too long", {}, {{t40, c40}}, {t40 + "_" + std::string(23, 'C')}},
        {"too long and taken",
         {},
         {{t40, c40}, {t40, c40 + "x"}},
         {t40 + "_" + std::string(23, 'C'), t40 + "_" + std::string(21, 'C') + "_2"}},
        {"a blank where the cut falls",
         {},
         {{std::string(61, 'T'), "a b"}},
         {std::string(61, 'T') + "_a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, because it remembers the names it has given out.
        ChildTableNames n(c.taken);
        std::vector<std::string> got;
        for (const auto& [table, col] : c.claims) {
            got.push_back(n.claim(table, col));
        }
        EXPECT_EQ(got, c.expected);
    }
    // Characters, not bytes: 40 two-byte letters and 23 more characters fit.
    std::string e40;
    // Each "é" takes two bytes in UTF-8, so the expected name has 40 + 1 + 23 = 64 characters but
    // 104 bytes. A cut by bytes would shorten it.
    for (int i = 0; i < 40; ++i) {
        e40 += "\xC3\xA9";
    }
    ChildTableNames n({});
    EXPECT_EQ(n.claim(e40, c40), e40 + "_" + std::string(23, 'C'));
}

TEST(ChildTable, AttachmentsKeepNameTypeAndBytesAndWhatTheFileHoldsBesides) {
    ChildTable t = planChildTable(owner(true), 1, attachments(false), "Orders_Photos");
    // The child starts with the owner's key, then name, type and data, an order that differs from
    // the file's. The three columns that hold only nulls here are left out.
    EXPECT_EQ(names(t.def), (std::vector<std::string>{"ID", "FileName", "FileType", "FileData"}));
    EXPECT_EQ(t.key, std::vector<std::size_t>{0});
    // The key is the owner's counter as a plain Long: the child's rows repeat it.
    EXPECT_EQ(t.def.columns[0].type, ColumnType::Long);
    EXPECT_FALSE(t.def.columns[0].isAutoNumber());

    t = planChildTable(owner(true), 1, attachments(true), "Orders_Photos");
    // The same plan with a URL present gains FileURL, placed last.
    EXPECT_EQ(names(t.def),
              (std::vector<std::string>{"ID", "FileName", "FileType", "FileData", "FileURL"}));
}

// "value" and "Value" differ only in letter case and would clash in one table. The key keeps the
// owner's spelling, and the value column takes the number. The column is planned although no
// values are given.
TEST(ChildTable, AKeyColumnNamedAsAValueColumnLeavesTheValueRenamed) {
    jet::ComplexValues v;
    v.kind = jet::ComplexKind::MultiValue;
    v.names = {"Value"};
    v.columns = {column("Value", ColumnType::Text, 0, 100)};
    const ChildTable t = planChildTable(owner(true, "value"), 1, v, "Orders_Photos");
    EXPECT_EQ(names(t.def), (std::vector<std::string>{"value", "Value_2"}));
}

// Without a primary key the complex id itself links owner and child, so the owner must keep
// showing it; with one, the key does that work and the id can go.
TEST(ChildTable, AnOwnerWithoutPrimaryKeyKeepsTheIdOfItsRowsValues) {
    const jet::TableDef noKey = owner(false);
    EXPECT_TRUE(keepsComplexIds(noKey));
    const ChildTable t = planChildTable(noKey, 1, attachments(false), "Orders_Photos");
    // The key lists positions in the owner's columns, not the child's: Photos is at 1 in the owner
    // and at 0 in the child.
    EXPECT_EQ(t.key, std::vector<std::size_t>{1});
    EXPECT_EQ(names(t.def),
              (std::vector<std::string>{"Photos", "FileName", "FileType", "FileData"}));
    EXPECT_EQ(t.def.columns[0].type, ColumnType::Long);

    // The owner as the catalogue shows it: the id as an integer column with its index.
    const auto& format = jet::Format::of(jet::JetVersion::Ace12);
    TablePtr kept = tableFromDef(noKey, format, nullptr);
    ASSERT_TRUE(kept->GetColumns().find("Photos"));
    EXPECT_EQ(kept->GetColumns().find("Photos")->Type(), adInteger);
    // The one index is the one on Photos, which stays usable because its column stays.
    EXPECT_EQ(kept->GetIndexes().Count(), 1);

    // With a primary key the column and its index leave with the values.
    TablePtr keyed = tableFromDef(owner(true), format, nullptr);
    EXPECT_FALSE(keyed->GetColumns().find("Photos"));
    // Two indexes went in; the one on Photos is dropped with its column and the primary key
    // remains.
    ASSERT_EQ(keyed->GetIndexes().Count(), 1);
    EXPECT_TRUE(keyed->GetIndexes().Item(0)->PrimaryKey());
}

}  // namespace
}  // namespace velunder::adox
