// One Access column as a MySQL column definition: name, type, not-null, default, auto-increment.

#include <algorithm>

#include "adox/DataType.h"
#include "mysql/Quote.h"
#include "to_mysql/AccessDefault.h"
#include "to_mysql/ColumnStorage.h"
#include "to_mysql/ToMySqlExport.h"

namespace velunder {

namespace {

using namespace adox;

// The type text of an ADO type. Types the Access provider reports have fixed texts; for the few
// others a type that holds their values: a replication ID as its "{...}" text, the date and
// time kinds as datetime, anything else as bytes.
std::string typeText(const Column& c) {
    switch (c.Type()) {
        case adSmallInt:
            return "smallint ";
        case adInteger:
            return "integer ";
        case adSingle:
            return "float ";
        case adDouble:
            return "Double ";
        case adCurrency:
            return "Decimal (20, 4)";
        case adDate:
            return "datetime ";
        case adBoolean:
        case adTinyInt:
            return "tinyint ";
        case adDecimal:
        case adNumeric:
            return "Decimal (" + std::to_string(c.Precision()) + "," +
                   std::to_string(unsigned(c.NumericScale())) + ") ";
        case adUnsignedTinyInt:
            return "tinyint unsigned ";
        case adUnsignedSmallInt:
            return "smallint unsigned ";
        case adUnsignedInt:
            return "integer unsigned ";
        case adBigInt:
            return "bigint ";
        case adUnsignedBigInt:
            return "bigint unsigned ";
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            return "mediumblob ";
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            return "varchar(" + std::to_string(c.DefinedSize()) + ") ";
        case adLongVarChar:
        case adLongVarWChar:
            return "text ";
        case adGUID:
            return "char(38) ";
        case adDBTimeStamp:
            // A timestamp's scale is its digits of a second: Access's Date/Time Extended keeps
            // 7 (100 ns), of which datetime(6) holds all but the last; a value that needs that
            // one is refused when the rows go in.
            return c.NumericScale() > 0 ? "datetime(6) " : "datetime ";
        case adDBDate:
        case adDBTime:
            return "datetime ";
        default:
            return "longblob ";
    }
}

// Bytes of a decimal(precision, scale) in the server's rows: four for every nine digits on
// either side of the point, and a part of four for the digits left over.
int decimalBytes(int precision, int scale) {
    static constexpr int kLeftOver[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    auto digits = [](int n) { return n / 9 * 4 + kLeftOver[n % 9]; };
    return digits(std::max(0, precision - scale)) + digits(std::max(0, scale));
}

}  // namespace

std::string columnTypeText(const adox::Column& c) {
    return typeText(c);
}

FitColumn fitColumnOf(const adox::Column& c) {
    FitColumn f;
    f.name = c.Name();
    switch (c.Type()) {
        case adSmallInt:
        case adUnsignedSmallInt:
            f.bytes = 2;
            break;
        case adInteger:
        case adUnsignedInt:
        case adSingle:
            f.bytes = 4;
            break;
        case adDouble:
        case adBigInt:
        case adUnsignedBigInt:
            f.bytes = 8;
            break;
        case adCurrency:
            f.bytes = decimalBytes(20, 4);
            break;
        case adDecimal:
        case adNumeric:
            f.bytes = decimalBytes(c.Precision(), c.NumericScale());
            break;
        case adBoolean:
        case adTinyInt:
        case adUnsignedTinyInt:
            f.bytes = 1;
            break;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            f.bytes = 5;
            break;
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            f.chars = std::max(1, static_cast<int>(c.DefinedSize()));
            break;
        case adGUID:
            f.chars = 38;
            f.fixedChars = true;
            break;
        case adLongVarChar:
        case adLongVarWChar:
            f.bytes = 10;  // text: a pointer and two bytes of length
            f.apart = true;
            break;
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            f.bytes = 11;  // mediumblob
            f.apart = true;
            break;
        default:
            f.bytes = 12;  // longblob
            f.apart = true;
            break;
    }
    return f;
}

void ToMySqlExport::AppendColumnDefinition(const adox::ColumnPtr& column) {
    CreateTableText += "  " + mysql::quoteIdentifier(column->Name()) + " ";
    if (fit_->asText.count(column->Name())) {
        CreateTableText += "text ";
    } else {
        CreateTableText += typeText(*column);
    }
    if (auto narrowed = fit_->charsets.find(column->Name()); narrowed != fit_->charsets.end()) {
        // latin1 with its case-insensitive multilingual order (the server's default for it is
        // Swedish); utf8mb3's default compares as utf8mb4's does.
        CreateTableText += narrowed->second == TextCharset::Latin1
                               ? "CHARACTER SET latin1 COLLATE latin1_general_ci "
                               : "CHARACTER SET utf8mb3 ";
    }

    const Variant& n = column->GetProperties().Item("Nullable").Value();
    const Variant& a = column->GetProperties().Item("AutoIncrement").Value();
    if (!n.isEmpty()) {
        bool notNullable = n.equals(Variant(false));
        bool counter = !a.isEmpty() && a.equals(Variant(true));
        if (notNullable || counter) {
            CreateTableText += " not NULL ";
        }
    }

    std::size_t notesBefore = statementNotes_.size();
    AppendDefaultClause(column->GetProperties().Item("Default").Value(), column->Type());
    if (const Property* e = column->GetProperties().find("Jet OLEDB:Expression");
        e && !e->Value().isEmpty() && !e->Value().isNull()) {
        statementNotes_.push_back("calculated in Access as " + e->Value().toText() +
                                  "; its stored values are copied");
    }
    for (std::size_t i = notesBefore; i < statementNotes_.size(); ++i) {
        statementNotes_[i] =
            "column " + mysql::quoteIdentifier(column->Name()) + ": " + statementNotes_[i];
    }

    const Variant& a2 = column->GetProperties().Item("AutoIncrement").Value();
    if (!a2.isEmpty() && a2.equals(Variant(true))) {
        CreateTableText += " auto_increment";
    }
}

void ToMySqlExport::AppendDefaultClause(const adox::Variant& value, int columnType) {
    MySqlDefault d = translateAccessDefault(value, columnType);
    switch (d.kind) {
        case MySqlDefault::Kind::None:
            break;
        case MySqlDefault::Kind::Null:
            CreateTableText += "default NULL";
            break;
        case MySqlDefault::Kind::Value:
            CreateTableText += "default " + mysql::quoteString(d.text);
            break;
        case MySqlDefault::Kind::Expression:
            CreateTableText += "default " + d.text;
            break;
        case MySqlDefault::Kind::LeftOut:
            statementNotes_.push_back("the Access default " + d.text +
                                      " has no MySQL equivalent and was left out");
            break;
    }
}

}  // namespace velunder
