// One server table rebuilt as a table of the open Access file: its fields become columns through
// the builders, its indexes become Access indexes, and the table is appended to the catalogue.

#include "adox/Catalog.h"
#include "adox/DataType.h"
#include "common/Exception.h"
#include "mysql/Quote.h"
#include "mysql_dialect/DataAccMySql.h"
#include "mysql_to_access/TypeDef.h"

namespace velunder {

using namespace adox;

// Walks two results side by side: SqlTable gives the declared sizes, QryRead the names, types,
// defaults and flags. An error in a column is shown and ends the build with false; an error in an
// index is shown but the table is still appended. True means that the append succeeded.
bool TDataModAcMySql::BuildAccessTable(const std::string& tableName) {
    bool result = false;
    TablePtr table;
    CreateAccessTable(Catalog, tableName, table);
    if (!table) {
        return false;
    }
    const std::string quoted = mysql::quoteIdentifier(tableName);

    // Row-less query: its fields are the columns to make, with their declared sizes.
    SqlTable.close();
    // SqlTable stays open while the next statements run, and a streamed result would keep its
    // connection busy until closed.
    SqlTable.setFetchMode(mysql::FetchMode::Buffered);
    SqlTable.setSql("select * from " + quoted + " where 1=0");
    SqlTable.open();

    // Row i of this list is paired with field i of SqlTable, so both must run in the table's
    // column order.
    OpenReadQuery("Show fields from " + quoted);
    QryRead.first();

    // Declared outside the try so that the handler can name the field that failed.
    std::string fieldName;
    try {
        ColumnPtr column;
        for (size_t i = 0; i < SqlTable.fieldCount(); ++i) {
            fieldName = QryRead.fieldByName("Field").asText();
            const bool nullable = IsNullable(QryRead.fieldByName("Null").asText());
            // A NULL default reads as "", so a column without a default and one whose default is
            // the empty string look alike from here on.
            const std::string defaultText = QryRead.fieldByName("Default").asText();
            // Used only for char and varchar, where it counts characters and not bytes: 40 for
            // varchar(40).
            const auto size = static_cast<int32_t>(SqlTable.fieldDef(i).declaredSize);
            const std::string extra = QryRead.fieldByName("Extra").asText();
            // Tested before the type, so an auto-increment bigint becomes a counter too, and its
            // default and nullability are not passed on.
            if (IsAutoIncrement(extra)) {
                AddCounterColumn(table, fieldName, 1, 1, column);
            } else {
                const std::string typeText = QryRead.fieldByName("Type").asText();
                const TMySqlType kind = GetMySqlType(typeText);
                switch (kind) {
                    case TMySqlType::Tinyint:
                    case TMySqlType::Smallint:
                    case TMySqlType::Year:
                        AddIntegerColumn(table, fieldName, adSmallInt, defaultText, nullable,
                                         column);
                        break;
                    case TMySqlType::Mediumint:
                    case TMySqlType::Int:
                        AddIntegerColumn(table, fieldName, adInteger, defaultText, nullable,
                                         column);
                        break;
                    case TMySqlType::Bigint:
                        // Large Number keeps every signed value exactly where the file has it;
                        // older files, and unsigned values beyond its range, keep the digits as
                        // text.
                        if (EngineType >= kEngineAccess2016 &&
                            typeText.find("unsigned") == std::string::npos) {
                            AddIntegerColumn(table, fieldName, adBigInt, defaultText, nullable,
                                             column);
                        } else {
                            // 20 characters hold the longest value of either kind:
                            // 18446744073709551615 has 20 digits, and -9223372036854775808 has 19
                            // and a sign.
                            AddTextColumn(table, fieldName, 20, defaultText, nullable, true, true,
                                          column);
                        }
                        break;
                    case TMySqlType::Float:
                        AddFloatColumn(table, fieldName, adSingle, defaultText, nullable, 0,
                                       column);
                        break;
                    case TMySqlType::Double:
                        AddFloatColumn(table, fieldName, adDouble, defaultText, nullable, 0,
                                       column);
                        break;
                    case TMySqlType::Decimal: {
                        int32_t precision = 0, scale = 0;
                        // Read from the type text because the declared size of a number is a
                        // display length: a signed decimal(10,2) reports 12, counting the sign and
                        // the point.
                        ParseSizeScale(QryRead.fieldByName("Type").asText(), precision, scale);
                        AddDecimalColumn(table, fieldName, adNumeric, defaultText, precision, scale,
                                         nullable, column);
                        break;
                    }
                    case TMySqlType::Datetime:
                    case TMySqlType::Date:
                    case TMySqlType::Timestamp:
                    case TMySqlType::Time:
                        // The four kinds share this call, which gets the full type text and so can
                        // still tell them apart.
                        addTimeColumn(table, tableName, fieldName, typeText, defaultText, nullable,
                                      column);
                        break;
                    case TMySqlType::Char:
                    case TMySqlType::Varchar:
                        AddTextColumn(table, fieldName, size, defaultText, nullable, true, true,
                                      column);
                        break;
                    case TMySqlType::Tinyblob:
                    case TMySqlType::Blob:
                    case TMySqlType::Mediumblob:
                    case TMySqlType::Longblob:
                        // Blob columns, and the text columns below, are made without passing on
                        // the default text.
                        AddBinaryColumn(table, fieldName, nullable, column);
                        break;
                    case TMySqlType::Tinytext:
                    case TMySqlType::Text:
                    case TMySqlType::Mediumtext:
                    case TMySqlType::Longtext:
                        AddMemoColumn(table, fieldName, nullable, true, true, column);
                        break;
                    case TMySqlType::Enum:
                    case TMySqlType::Set:
                        // Caught by the handler below, which adds the field name to the message;
                        // the whole table is then given up, not just this column.
                        throw Exception("Data type " + std::string(typeName(kind)) +
                                        " is not supported, please alter it to char/varchar type.");
                    case TMySqlType::Unknown:
                        throw Exception("Unknown data type: " +
                                        QryRead.fieldByName("Type").asText());
                }
            }
            // Reached for counters as well, since the breaks above leave only the switch. Skipping
            // it for any column would pair the later names with the wrong sizes.
            QryRead.next();
        }
    } catch (const std::exception& e) {
        ShowError(e, " while creating field " + fieldName);
        // Leaves before the append at the end, so a table with only some of its columns is not
        // added there.
        return false;
    }

    // The server sends one row for each column of an index: a key on (a, b) comes as two rows with
    // the same key name, and AddIndex is called for both with the same index variable.
    OpenReadQuery("show index from " + quoted);
    QryRead.first();
    std::string keyName;
    try {
        IndexPtr index;
        while (!QryRead.eof()) {
            // The spelling "key_name" finds the server's "Key_name" because field names are
            // compared without regard to case.
            keyName = QryRead.fieldByName("key_name").asText();
            // MySQL names the primary key's index PRIMARY, and a non_unique of 0 marks a unique
            // index.
            AddIndex(table, keyName, QryRead.fieldByName("Column_name").asText(),
                     keyName == "PRIMARY", QryRead.fieldByName("non_unique").asInteger() == 0,
                     index);
            QryRead.next();
        }
    } catch (const std::exception& e) {
        // No return here: the table goes on to the append with the indexes added so far, and the
        // result can still be true.
        ShowError(e, " while creating index " + keyName);
    }

    try {
        // Comes last, once the columns and indexes are in the table object.
        Catalog->GetTables().Append(table);
        result = true;
    } catch (const std::exception& e) {
        ShowError(e, " while creating table " + tableName);
    }
    return result;
}

}  // namespace velunder
