// The table and column builders: a table object assembled in memory one column at a time.
// Each column builder sets the column's catalogue before any property, then its name and type,
// its own sizes and properties in a fixed order, and appends the column last, so a column whose
// builder failed is never part of the table.

#include "to_access/TableBuilders.h"

#include "adox/Variant.h"
#include "common/Exception.h"
#include "common/OleDate.h"

namespace velunder {

using namespace adox;

namespace {

// Steps 1 to 4 of every column builder.
ColumnPtr newColumn(const TablePtr& table, const std::string& name, int type, ColumnPtr& column) {
    // The caller's pointer is set here, before anything can fail further on. If a later step of a
    // builder throws, `column` still points to the unfinished object although the table never got
    // it, so a non-null pointer alone does not prove success.
    column = std::make_shared<Column>();
    // In ADOX a column has the provider's own properties, such as "AutoIncrement", only once its
    // parent catalogue is set, and the builders look them up by name as their next step.
    column->SetParentCatalog(table->ParentCatalog());
    column->SetName(name);
    column->SetType(type);
    return column;
}

// The zeros stand where addIndex passes a type and a size when it appends by name; a column object
// brings both itself.
void appendColumn(const TablePtr& table, const ColumnPtr& column) {
    table->GetColumns().Append(column, 0, 0);
}

}  // namespace

// The table is only made here, not appended to the catalogue's tables. Its parent catalogue must
// be set before columns are built, since newColumn hands it on to each of them.
void createAccessTable(const CatalogPtr& catalog, const std::string& tableName, TablePtr& table,
                       MessageSink& messages) {
    try {
        table = std::make_shared<Table>();
        table->SetParentCatalog(catalog);
        table->SetName(tableName);
    } catch (const std::exception& e) {
        messages.show(errorText(e) + " while creating " + tableName);
        // A setter can throw after the pointer was filled; the reset keeps a half-made table from
        // reaching the caller.
        table.reset();
    }
}

void addTextColumn(const TablePtr& table, const std::string& columnName, std::int32_t size,
                   const std::string& defaultText, bool nullable, bool allowZeroLength,
                   bool compressedUnicode, ColumnPtr& column) {
    newColumn(table, columnName, adVarWChar, column);
    column->SetDefinedSize(size);
    Properties& p = column->GetProperties();
    p.Item("Nullable").SetValue(nullable);
    // A nullable column gets no default, whatever `defaultText` holds. A required one gets the
    // text as it stands, so an empty text becomes an empty default.
    if (!nullable) {
        p.Item("Default").SetValue(defaultText);
    }
    p.Item("Jet OLEDB:Allow Zero Length").SetValue(allowZeroLength);
    p.Item("Jet OLEDB:Compressed UNICODE Strings").SetValue(compressedUnicode);
    appendColumn(table, column);
}

// The ADO type is the caller's choice and is not checked here; a default is handed on as text, not
// as a number.
void addIntegerColumn(const TablePtr& table, const std::string& columnName, std::int32_t adoType,
                      const std::string& defaultText, bool nullable, ColumnPtr& column) {
    newColumn(table, columnName, adoType, column);
    Properties& p = column->GetProperties();
    p.Item("NullAble").SetValue(nullable);
    if (nullable) {
        p.Item("Default").SetValue(defaultText);
    }
    appendColumn(table, column);
}

// The type is fixed to a 32-bit integer, and neither nullability nor a default is set. Seed is the
// first number given and increment the step: 10 and 5 number the rows 10, 15, 20.
void addCounterColumn(const TablePtr& table, const std::string& columnName, std::int32_t seed,
                      std::int32_t increment, ColumnPtr& column) {
    newColumn(table, columnName, adInteger, column);
    Properties& p = column->GetProperties();
    p.Item("AutoIncrement").SetValue(true);
    p.Item("Increment").SetValue(increment);
    p.Item("Seed").SetValue(seed);
    appendColumn(table, column);
}

// Takes neither a size nor a default, so a server default for such a column has to be dealt with
// by the caller.
void addMemoColumn(const TablePtr& table, const std::string& columnName, bool nullable,
                   bool allowZeroLength, bool compressedUnicode, ColumnPtr& column) {
    newColumn(table, columnName, adLongVarWChar, column);
    Properties& p = column->GetProperties();
    p.Item("Nullable").SetValue(nullable);
    p.Item("Jet OLEDB:Allow Zero Length").SetValue(allowZeroLength);
    p.Item("Jet OLEDB:Compressed UNICODE Strings").SetValue(compressedUnicode);
    appendColumn(table, column);
}

void addBinaryColumn(const TablePtr& table, const std::string& columnName, bool nullable,
                     ColumnPtr& column) {
    newColumn(table, columnName, adLongVarBinary, column);
    column->GetProperties().Item("NullAble").SetValue(nullable);
    appendColumn(table, column);
}

void addVarBinaryColumn(const TablePtr& table, const std::string& columnName, std::int32_t size,
                        bool nullable, ColumnPtr& column) {
    newColumn(table, columnName, adVarBinary, column);
    // The size is handed on unchecked; keeping it within the file format's limit is up to the
    // caller.
    column->SetDefinedSize(size);
    column->GetProperties().Item("NullAble").SetValue(nullable);
    appendColumn(table, column);
}

void addExtendedDateColumn(const TablePtr& table, const std::string& columnName,
                           const std::string& defaultText, bool nullable, ColumnPtr& column) {
    newColumn(table, columnName, adDBTimeStamp, column);
    column->SetNumericScale(7);  // digits of a second it keeps: the provider's Date/Time Extended
    Properties& p = column->GetProperties();
    p.Item("NullAble").SetValue(nullable);
    // Parsing serves only as a test; the literal is built from the original text, so nothing is
    // rounded on the way. "2024-05-01 10:20:30.123456" becomes that text between two # signs,
    // while current_timestamp() does not parse and the column is appended without a default.
    if (!nullable && parseExtendedDateTime(defaultText)) {
        p.Item("Default").SetValue("#" + defaultText + "#");  // a date literal, all its digits
    }
    appendColumn(table, column);
}

void addDateColumn(const TablePtr& table, const std::string& columnName,
                   const std::string& defaultText, bool nullable, ColumnPtr& column) {
    newColumn(table, columnName, adDate, column);
    Properties& p = column->GetProperties();
    p.Item("NullAble").SetValue(nullable);
    if (!nullable && defaultText != "0000-00-00 00:00:00") {
        // The server reports defaults as "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD" or "HH:MM:SS",
        // whatever the desktop's regional settings; a text that is none of them (a function
        // such as current_timestamp(), an empty text) quietly gives no default.
        if (auto when = parseDateTime(defaultText)) {
            // The default goes in as an OLE date, days since 1899-12-30 with the time as a
            // fraction, and not as text: "2000-01-01 12:00:00" gives 36526.5.
            p.Item("Default").SetValue(DateValue{*toOleDate(*when)});
        }
    }
    appendColumn(table, column);
}

void addFloatColumn(const TablePtr& table, const std::string& columnName, std::int32_t adoType,
                    const std::string& defaultText, bool nullable, std::int32_t precision,
                    ColumnPtr& column) {
    newColumn(table, columnName, adoType, column);
    column->SetPrecision(precision);
    Properties& p = column->GetProperties();
    p.Item("NullAble").SetValue(nullable);
    if (nullable) {
        p.Item("Default").SetValue(defaultText);
    }
    appendColumn(table, column);
}

void addDecimalColumn(const TablePtr& table, const std::string& columnName, std::int32_t adoType,
                      const std::string& defaultText, std::int32_t precision, std::int32_t scale,
                      bool nullable, ColumnPtr& column) {
    newColumn(table, columnName, adoType, column);
    // Zero means not given and leaves the column's own setting alone: 10 and 2 set both, 10 and 0
    // set the precision only.
    if (precision != 0) {
        column->SetPrecision(precision);
    }
    if (scale != 0) {
        column->SetNumericScale(scale);
    }
    Properties& p = column->GetProperties();
    p.Item("NullAble").SetValue(nullable);
    // Set for nullable and required columns alike, an empty text included.
    p.Item("Default").SetValue(defaultText);
    appendColumn(table, column);
}

// The column must already be in the table, as its type and size are read from there. The order of
// calls is the order of the index's columns: "a" and then "b" under one name make an index on (a,
// b). `primaryKey` and `unique` count only in the call that makes the index.
void addIndex(const TablePtr& table, const std::string& indexName, const std::string& columnName,
              bool primaryKey, bool unique, IndexPtr& index) {
    // Null means "not found" after the loop, so whatever the caller's pointer held before must go
    // first.
    index.reset();
    Indexes& indexes = table->GetIndexes();
    for (int i = 0; i < indexes.Count(); ++i) {
        IndexPtr candidate = indexes.Item(i);
        if (candidate->Name() == indexName) {  // exact comparison: case matters here
            index = candidate;
            break;
        }
    }
    // Captures `index` by reference, so it serves both the index found and the one made further
    // down.
    auto addColumn = [&] {
        ColumnPtr col = table->GetColumns().Item(columnName);
        index->Columns().Append(col->Name(), col->Type(), col->DefinedSize());
    };
    if (index) {
        addColumn();
        return;
    }
    index = std::make_shared<Index>();
    index->SetName(indexName);
    addColumn();
    index->SetPrimaryKey(primaryKey);
    index->SetUnique(unique);
    index->SetIndexNulls(adIndexNullsAllow);
    // Appended last: if the column lookup or a setter throws, the table has no index without
    // columns.
    indexes.Append(index);
}

}  // namespace velunder
