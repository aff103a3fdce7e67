// Tables built through the ADOX-shaped layer, written by the engine, filled through the record
// set and read back through the layer and through mdbtools.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "ShellCommand.h"
#include "adox/AdoError.h"
#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "adox/Recordset.h"

namespace velunder::adox {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own under the system's temporary directory, named after the
// seed and the test, so the databases one test creates cannot collide with those of another.
class CatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("velunder-adox-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short skips TearDown, and a leftover .mdb would make Catalog::Create
        // throw, since it refuses a file that exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string connectionString(const std::string& file, int engine) {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir_ / file).string() +
               ";Jet OLEDB:Engine Type=" + std::to_string(engine);
    }

    // The parent catalogue is set first: in ADOX a column offers provider properties such as
    // AutoIncrement only once it has one, and the tests set those on the returned column. Size 0
    // suits types that need none; a text column with it is refused.
    ColumnPtr column(const CatalogPtr& cat, const std::string& name, int type, int size = 0) {
        auto c = std::make_shared<Column>();
        c->SetParentCatalog(cat);
        c->SetName(name);
        c->SetType(type);
        c->SetDefinedSize(size);
        return c;
    }

    fs::path dir_;
};

TEST_F(CatalogTest, BuildsFillsAndReadsBackATable) {
    // The same table goes through both file formats. The engine number in the file name keeps the
    // two files apart, and the trace tells which round failed.
    for (int engine : {kEngineAccess2000, kEngineAccess97}) {
        SCOPED_TRACE(engine);
        const std::string file = "t" + std::to_string(engine) + ".mdb";
        {
            // Catalogue, table, columns and indexes are all held inside this block, so none of
            // these pointers outlives it and leaves the file unfinished when the connection opens
            // it below.
            auto cat = std::make_shared<Catalog>();
            cat->Create(connectionString(file, engine));
            auto t = std::make_shared<Table>();
            t->SetParentCatalog(cat);
            t->SetName("Orders & Items");
            auto id = column(cat, "ID", adInteger);
            // A counter, yet the rows below give it 10, 20 and 30 themselves and expect those
            // numbers back.
            id->GetProperties().Item("AutoIncrement").SetValue(true);
            t->GetColumns().Append(id);
            auto name = column(cat, "Name", adVarWChar, 40);
            name->GetProperties().Item("Nullable").SetValue(false);
            name->GetProperties().Item("Default").SetValue("none");
            name->GetProperties().Item("Jet OLEDB:Allow Zero Length").SetValue(true);
            t->GetColumns().Append(name);
            auto price = column(cat, "Price", adNumeric);
            // 12 digits with 2 after the point leave 10 before it, which 1234567890.25 fills
            // completely.
            price->SetPrecision(12);
            price->SetNumericScale(2);
            // The unusual capital works because property names are matched without regard to
            // letter case; an unknown name would throw.
            price->GetProperties().Item("NullAble").SetValue(true);
            t->GetColumns().Append(price);
            auto when = column(cat, "When", adDate);
            when->GetProperties().Item("Nullable").SetValue(true);
            t->GetColumns().Append(when);
            auto notes = column(cat, "Notes", adLongVarWChar);
            notes->GetProperties().Item("Nullable").SetValue(true);
            t->GetColumns().Append(notes);
            // Indexes refer to columns by name, so they are appended after the columns; one naming
            // an absent column is refused.
            auto pk = std::make_shared<Index>();
            pk->SetName("PrimaryKey");
            pk->Columns().Append("ID", adInteger);
            pk->SetPrimaryKey(true);
            pk->SetUnique(true);
            t->GetIndexes().Append(pk);
            auto byName = std::make_shared<Index>();
            byName->SetName("ByName");
            byName->Columns().Append("Name", adVarWChar, 40);
            byName->SetIndexNulls(adIndexNullsAllow);
            t->GetIndexes().Append(byName);
            cat->GetTables().Append(t);
        }  // releasing the catalogue finishes the file
        auto conn = std::make_shared<Connection>();
        conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                  (dir_ / file).string());
        conn->Open();
        {
            // The inner block destroys the record set before its connection is closed.
            Recordset rs;
            rs.SetConnection(conn);
            rs.SetTableName("Orders & Items");
            rs.Open();
            EXPECT_EQ(rs.RecordCount(), 0);
            EXPECT_TRUE(rs.Eof());
            for (int i = 1; i <= 3; ++i) {
                rs.Append();
                rs.Fields(0).SetValue(int32_t{i * 10});
                rs.Fields(1).SetValue("Müller " + std::to_string(i));
                rs.Fields(2).SetValue(*Decimal::parse("1234567890.25"));
                // Text is converted to the column's date type. Row 2 alone gets null, which the
                // reading loop checks with n == 2.
                rs.Fields(3).SetValue(i == 2 ? Variant::null() : Variant("2001-02-03 04:05:06"));
                // 5000 characters exceed both the 255 a text column can hold and a 4096-byte page,
                // so the memo's value has to be stored outside its row.
                rs.Fields(4).SetValue(std::string(5000, 'x'));
                rs.Post();
            }
            // One character over the column's 40 is refused by SetValue itself, before any Post.
            // Close then drops the unposted fourth row, which is why 3 rows are counted later.
            rs.Append();
            EXPECT_THROW(rs.Fields(1).SetValue(std::string(41, 'y')), AdoError);
            rs.Close();
        }
        conn->Close();

        // Opened anew so that the checks below do not run on the session that wrote the rows.
        conn->Open();
        auto cat = std::make_shared<Catalog>();
        cat->SetActiveConnection(conn);
        // Only the user's table may be listed; the system tables a Jet file also holds must stay
        // out.
        EXPECT_EQ(conn->GetTableNames(), std::vector<std::string>{"Orders & Items"});
        TablePtr t = cat->GetTables().Item("Orders & Items");
        // An ASSERT, because the lines after it fetch columns by position and make no sense if
        // some are missing.
        ASSERT_EQ(t->GetColumns().Count(), 5);
        EXPECT_EQ(t->GetColumns().Item(0)->Type(), adInteger);
        EXPECT_TRUE(
            t->GetColumns().Item(0)->GetProperties().Item("AutoIncrement").Value().toBool());
        EXPECT_EQ(t->GetColumns().Item(1)->DefinedSize(), 40);
        EXPECT_FALSE(t->GetColumns().Item(1)->GetProperties().Item("Nullable").Value().toBool());
        // A Jet default is an expression, so the bare text set above comes back as a string
        // literal with its quotes.
        EXPECT_EQ(t->GetColumns().Item(1)->GetProperties().Item("Default").Value().toText(),
                  "\"none\"");
        // Currency can replace decimal(12,2) in the older format: 2 decimals and 10 digits before
        // the point lie within its 4 and 14.
        if (engine == kEngineAccess2000) {
            EXPECT_EQ(t->GetColumns().Item(2)->Type(), adNumeric);
            EXPECT_EQ(t->GetColumns().Item(2)->Precision(), 12);
            EXPECT_EQ(t->GetColumns().Item(2)->NumericScale(), 2);
        } else {
            EXPECT_EQ(t->GetColumns().Item(2)->Type(), adCurrency);  // Access 97 has no decimal
        }
        ASSERT_EQ(t->GetIndexes().Count(), 2);
        EXPECT_TRUE(t->GetIndexes().Item("PrimaryKey")->PrimaryKey());
        EXPECT_EQ(t->GetIndexes().Item("ByName")->Columns().Item(0)->Name(), "Name");

        Recordset rs;
        rs.SetConnection(conn);
        rs.SetTableName("Orders & Items");
        rs.Open();
        EXPECT_EQ(rs.RecordCount(), 3);
        int n = 0;
        // The loop counter doubles as the row number: rows are expected in the order they were
        // appended, which is also the order of ID.
        for (rs.First(); !rs.Eof(); rs.Next()) {
            ++n;
            // The column is "ID"; finding it as "id" shows that field lookup ignores letter case.
            EXPECT_EQ(rs.FieldByName("id").Value().toText(), std::to_string(n * 10));
            EXPECT_EQ(rs.Fields(1).Value().toText(), "Müller " + std::to_string(n));
            // Expected for both formats, so the text of a currency value must not show its two
            // further decimals as zeros.
            EXPECT_EQ(rs.Fields(2).Value().toText(), "1234567890.25");
            EXPECT_EQ(rs.Fields(3).Value().isNull(), n == 2);
            EXPECT_EQ(rs.Fields(4).Value().toText().size(), 5000u);
        }
        EXPECT_EQ(n, 3);
        rs.Close();
        conn->Close();

        // An independent reader sees the same rows.
        const std::string out =
            test::runCommand("mdb-export " + test::shellQuote((dir_ / file).string()) +
                             " 'Orders & Items' 2>&1")
                .out;
        // The match ends before the date, which is null in this row. A failure prints the start of
        // the output, where the tool's own error message would also appear because of 2>&1.
        EXPECT_NE(out.find("20,\"Müller 2\",1234567890.25"), std::string::npos)
            << out.substr(0, 400);
    }
}

TEST_F(CatalogTest, RefusesWhatTheProviderRefusesNamingTheObject) {
    auto cat = std::make_shared<Catalog>();
    cat->Create(connectionString("refuse.mdb", kEngineAccess2000));
    auto t = std::make_shared<Table>();
    t->SetParentCatalog(cat);
    t->SetName("T");
    t->GetColumns().Append(column(cat, "a", adVarWChar, 10));

    // Runs an action that must throw AdoError with the given words in its message. ADD_FAILURE
    // records an accepted action without ending the test, so the cases after it still run; another
    // exception type is not caught here.
    auto expectRefused = [](auto&& action, const std::string& words) {
        try {
            action();
            ADD_FAILURE() << "accepted: " << words;
        } catch (const AdoError& e) {
            EXPECT_NE(e.message().find(words), std::string::npos) << e.message();
        }
    };
    // Collides with "a" because column names are compared without letter case. The message must
    // quote the name being added.
    expectRefused([&] { t->GetColumns().Append(column(cat, "A", adVarWChar, 10)); }, "\"A\"");
    // 0 and 256 are the values just outside the permitted range at either end.
    expectRefused([&] { t->GetColumns().Append(column(cat, "b", adVarWChar, 0)); },
                  "outside 1 to 255");
    expectRefused([&] { t->GetColumns().Append(column(cat, "b", adVarWChar, 256)); },
                  "outside 1 to 255");
    expectRefused(
        [&] {
            auto c = column(cat, "d", adNumeric);
            // One digit more than the 28 a Jet decimal can have.
            c->SetPrecision(29);
            t->GetColumns().Append(c);
        },
        "precision 29");
    // Looking up an unknown property throws instead of adding one under that name.
    expectRefused([&] { column(cat, "e", adInteger)->GetProperties().Item("Colour"); }, "Colour");
    expectRefused(
        [&] {
            auto i = std::make_shared<Index>();
            i->SetName("ix");
            i->Columns().Append("missing");
            t->GetIndexes().Append(i);
        },
        "\"missing\"");
    // A refused object must leave no trace: only the column "a" from before the refusals remains.
    EXPECT_EQ(t->GetColumns().Count(), 1);
    EXPECT_EQ(t->GetIndexes().Count(), 0);

    // Access 97: a decimal becomes currency when currency holds every value it can hold (at most
    // 4 decimals and 14 digits before the point, ±922,337,203,685,477.5807 being the range); any
    // other is refused.
    auto cat97 = std::make_shared<Catalog>();
    cat97->Create(connectionString("refuse97.mdb", kEngineAccess97));
    auto t97 = std::make_shared<Table>();
    t97->SetParentCatalog(cat97);
    t97->SetName("T");
    auto money = column(cat97, "money", adNumeric);
    // 18 digits with 4 decimals leave 14 before the point. The largest value,
    // 99,999,999,999,999.9999, is within currency's range, so this one is accepted.
    money->SetPrecision(18);
    money->SetNumericScale(4);
    t97->GetColumns().Append(money);
    // Decimal(19,4) and (15,0) have 15 digits before the point, and 999,999,999,999,999 is beyond
    // the range; (18,0) and (20,2) have 18. Decimal(6,5) is small but has one decimal too many.
    // The element type is deduced from the first entry, the only one to spell out std::pair.
    for (auto [precision, scale] : {std::pair{19, 4}, {18, 0}, {15, 0}, {20, 2}, {6, 5}}) {
        auto wide = column(cat97, "wide", adNumeric);
        wide->SetPrecision(precision);
        wide->SetNumericScale(scale);
        expectRefused([&] { t97->GetColumns().Append(wide); }, "every value of decimal(" +
                                                                   std::to_string(precision) + "," +
                                                                   std::to_string(scale) + ")");
    }
    // The compressed-Unicode setting has no meaning there and is accepted without effect.
    auto text = column(cat97, "text", adVarWChar, 20);
    text->GetProperties().Item("Jet OLEDB:Compressed UNICODE Strings").SetValue(true);
    t97->GetColumns().Append(text);
    // The table can still be written after the refusals, with just the two accepted columns.
    cat97->GetTables().Append(t97);
}

TEST_F(CatalogTest, OpeningAFileThatIsMissingOrNotAnAccessFileFails) {
    auto conn = std::make_shared<Connection>();
    conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                              (dir_ / "none.mdb").string());
    EXPECT_THROW(conn->Open(), AdoError);
    // A failed Open must not leave the connection marked as open; the same object is used again
    // below with another file.
    EXPECT_FALSE(conn->Connected());
    {
        std::FILE* f = std::fopen((dir_ / "junk.mdb").c_str(), "wb");
        std::fputs("not an access file", f);
        // Closing flushes the text to disk before Open looks at it.
        std::fclose(f);
    }
    conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                              (dir_ / "junk.mdb").string());
    EXPECT_THROW(conn->Open(), AdoError);
    auto cat = std::make_shared<Catalog>();
    cat->Create(connectionString("exists.mdb", kEngineAccess2000));
    // Released first, so that the refusal below comes from the finished file on disk and not from
    // a catalogue still holding it.
    cat.reset();
    auto again = std::make_shared<Catalog>();
    EXPECT_THROW(again->Create(connectionString("exists.mdb", kEngineAccess2000)), AdoError);
}

}  // namespace
}  // namespace velunder::adox
