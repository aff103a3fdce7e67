// Makes the Access file of the export benchmark through our own writer: table "mixed" with
// ROWS rows of mixed types (a memo and a currency column among them) and table "blobs" with
// BLOBS OLE values of 1 KB.
//   make_export_bench_mdb FILE.mdb [ROWS=1000000] [BLOBS=100000]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "adox/Catalog.h"
#include "adox/Connection.h"
#include "adox/Recordset.h"

using namespace velunder::adox;

namespace {

// As in ADOX, provider properties such as Nullable depend on the parent catalog, so that is set
// first. A size of 0 is passed for types without a length of their own.
ColumnPtr column(const CatalogPtr& cat, const std::string& name, int type, int size = 0) {
    auto c = std::make_shared<Column>();
    c->SetParentCatalog(cat);
    c->SetName(name);
    c->SetType(type);
    c->SetDefinedSize(size);
    c->GetProperties().Item("Nullable").SetValue(true);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.mdb [ROWS] [BLOBS]\n", argv[0]);
        return 2;
    }
    // atol gives 0 for text that is not a number, which leaves the table empty rather than
    // stopping the run.
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long blobs = argc > 3 ? std::atol(argv[3]) : 100000;
    auto cat = std::make_shared<Catalog>();
    cat->Create(std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + argv[1] +
                ";Jet OLEDB:Engine Type=5");

    auto mixed = std::make_shared<Table>();
    mixed->SetParentCatalog(cat);
    mixed->SetName("mixed");
    mixed->GetColumns().Append(column(cat, "id", adInteger));
    mixed->GetColumns().Append(column(cat, "name", adVarWChar, 50));
    mixed->GetColumns().Append(column(cat, "amount", adCurrency));
    mixed->GetColumns().Append(column(cat, "qty", adSmallInt));
    mixed->GetColumns().Append(column(cat, "ratio", adDouble));
    mixed->GetColumns().Append(column(cat, "created", adDate));
    // A Jet yes/no column cannot hold null, so the helper's Nullable setting is reversed before
    // the column is appended.
    auto flag = column(cat, "flag", adBoolean);
    flag->GetProperties().Item("Nullable").SetValue(false);
    mixed->GetColumns().Append(flag);
    mixed->GetColumns().Append(column(cat, "notes", adLongVarWChar));
    auto pk = std::make_shared<Index>();
    pk->SetName("PrimaryKey");
    pk->SetPrimaryKey(true);
    pk->SetUnique(true);
    pk->Columns().Append("id", adInteger);
    mixed->GetIndexes().Append(pk);
    // The table is appended once its columns and primary key are in place, so that it is created
    // complete.
    cat->GetTables().Append(mixed);

    auto blobTable = std::make_shared<Table>();
    blobTable->SetParentCatalog(cat);
    blobTable->SetName("blobs");
    blobTable->GetColumns().Append(column(cat, "id", adInteger));
    blobTable->GetColumns().Append(column(cat, "data", adLongVarBinary));
    cat->GetTables().Append(blobTable);

    Recordset rs;
    rs.SetConnection(cat->ActiveConnection());
    rs.SetTableName("mixed");
    rs.Open();
    for (long i = 1; i <= rows; ++i) {
        rs.Append();
        rs.Fields(0).SetValue(static_cast<int32_t>(i));
        rs.Fields(1).SetValue("Customer Müller " + std::to_string(i % 9973));
        // The remainder is taken before the subtraction, so raw amounts lie between -5000000000
        // and 94999999999 and both signs occur: row 1 gives 1234567 - 5000000000 = -4998765433.
        rs.Fields(2).SetValue(CurrencyValue{i * 1234567 % 100000000000LL - 5000000000LL});
        // The remainder stays below 30000 and so fits a 16-bit integer, whose maximum is 32767.
        rs.Fields(3).SetValue(static_cast<int16_t>(i % 30000));
        rs.Fields(4).SetValue(static_cast<double>(i) / 7.0);
        // Day 36526 is 2000-01-01 and the added half is noon, so the dates run up to 2019-03-01
        // and then repeat.
        rs.Fields(5).SetValue(DateValue{36526.0 + static_cast<double>(i % 7000) + 0.5});
        rs.Fields(6).SetValue(i % 3 == 0);
        if (i % 5 == 0) {
            rs.Fields(7).SetValue(Variant::null());
        } else {
            // The apostrophe, double quotes and backslash are characters that text exports
            // commonly have to escape. The tail is 1 to 119 characters long, because multiples of
            // 120 are also multiples of 5 and took the null branch.
            rs.Fields(7).SetValue("Note " + std::to_string(i) + ": it's a \"memo\" line\\" +
                                  std::string(static_cast<size_t>(i % 120), 'x'));
        }
        rs.Post();
    }
    // The same recordset serves both tables, so it is closed before it is given the next name.
    rs.Close();
    rs.SetTableName("blobs");
    rs.Open();
    ByteString bytes(1024);
    for (long i = 1; i <= blobs; ++i) {
        for (size_t k = 0; k < bytes.size(); ++k) {
            // Row 1 starts 31, 38, 45. The pattern repeats every 256 bytes, and rows 256 apart
            // hold equal blobs.
            bytes[k] = static_cast<uint8_t>((static_cast<size_t>(i) * 31 + k * 7) & 0xFF);
        }
        rs.Append();
        rs.Fields(0).SetValue(static_cast<int32_t>(i));
        rs.Fields(1).SetValue(bytes);
        rs.Post();
    }
    rs.Close();
    cat->ActiveConnection()->Close();
    return 0;
}
