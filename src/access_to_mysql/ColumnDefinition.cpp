// One Access column as a MySQL column definition: name, type, not-null, default, auto-increment.

#include "access_to_mysql/AccessDefault.h"
#include "adox/DataType.h"
#include "converter/DataAccMySql.h"
#include "mysql/Quote.h"

namespace velunder {

namespace {

using namespace adox;

// The type text of an ADO type. Types the Access provider reports have fixed texts; for the few
// others a type that holds their values: a replication ID as its "{...}" text, the date and
// time kinds as datetime, anything else as bytes.
std::string typeText(const Column& c) {
    // Apart from the Currency text, each text ends in a space, because the default clause is
    // appended without a leading one; after a closing bracket MySQL needs none.
    switch (c.Type()) {
        case adSmallInt:
            return "smallint ";
        case adInteger:
            return "integer ";
        case adSingle:
            return "float ";
        case adDouble:
            return "Double ";
        // Currency has four decimals and at most 15 digits before the point, so 16 + 4 digits hold
        // its whole range.
        case adCurrency:
            return "Decimal (20, 4)";
        case adDate:
            return "datetime ";
        // A yes/no value of -1 needs the signed type.
        case adBoolean:
        case adTinyInt:
            return "tinyint ";
        case adDecimal:
        case adNumeric:
            return "Decimal (" + std::to_string(c.Precision()) + "," +
                   std::to_string(unsigned(c.NumericScale())) + ") ";
        // An Access Byte runs from 0 to 255, and a signed tinyint would stop at 127.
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
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
        case adGUID:
            return "char(38) ";
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return "datetime ";
        default:
            return "longblob ";
    }
}

}  // namespace

// Appends to the open CREATE TABLE text without a trailing comma; BuildCreateTableSql adds the
// separators.
void TDataModAcMySql::AppendColumnDefinition(const adox::ColumnPtr& column) {
    CreateTableText += "  " + mysql::quoteIdentifier(column->Name()) + " ";
    CreateTableText += typeText(*column);

    const Variant& n = column->GetProperties().Item("Nullable").Value();
    const Variant& a = column->GetProperties().Item("AutoIncrement").Value();
    // With an empty Nullable property no clause is written, not even for a counter. fitOf works
    // out its nullable flag by the same test, so the two must change together.
    if (!n.isEmpty()) {
        bool notNullable = n.equals(Variant(false));
        bool counter = !a.isEmpty() && a.equals(Variant(true));
        if (notNullable || counter) {
            CreateTableText += " not NULL ";
        }
    }

    // The list collects notes for the whole table, so only those added from here on get this
    // column's name; starting at 0 would prefix earlier columns' notes again.
    std::size_t notesBefore = statementNotes_.size();
    AppendDefaultClause(column->GetProperties().Item("Default").Value(), column->Type());
    for (std::size_t i = notesBefore; i < statementNotes_.size(); ++i) {
        statementNotes_[i] =
            "column " + mysql::quoteIdentifier(column->Name()) + ": " + statementNotes_[i];
    }

    // The leading space matters, as a default clause before it ends without one.
    const Variant& a2 = column->GetProperties().Item("AutoIncrement").Value();
    if (!a2.isEmpty() && a2.equals(Variant(true))) {
        CreateTableText += " auto_increment";
    }
}

void TDataModAcMySql::AppendDefaultClause(const adox::Variant& value, int columnType) {
    MySqlDefault d = translateAccessDefault(value, columnType);
    switch (d.kind) {
        case MySqlDefault::Kind::None:
            break;
        case MySqlDefault::Kind::Null:
            CreateTableText += "default NULL";
            break;
        case MySqlDefault::Kind::Value:
            // Numbers are quoted too: 5 becomes default '5', which MySQL converts to the column's
            // type.
            CreateTableText += "default " + mysql::quoteString(d.text);
            break;
        case MySqlDefault::Kind::Expression:
            // Unquoted, since quotes would turn the expression into literal text.
            CreateTableText += "default " + d.text;
            break;
        case MySqlDefault::Kind::LeftOut:
            // The column is still created, just without a default; the caller puts its name before
            // this note.
            statementNotes_.push_back("the Access default " + d.text +
                                      " has no MySQL equivalent and was left out");
            break;
    }
}

}  // namespace velunder
