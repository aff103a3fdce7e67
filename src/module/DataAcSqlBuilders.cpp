// The table, column and index builders of the module: each hands over to the builder of the
// MySQL-to-Access copy.

#include "module/DataAcSqlAbstract.h"
#include "to_access/TableBuilders.h"

namespace velunder {

// The new table comes back through the reference parameter `table`, which the caller then passes
// to the column and index methods below.
void TDataModAcSqlAbstract::CreateAccessTable(const adox::CatalogPtr& catalog,
                                              const std::string& tableName, adox::TablePtr& table) {
    // Case alone separates this free function from the method. Were both spelled alike, the
    // unqualified name would find the member first and the method would call itself without end.
    // Of the builders called here, this one also receives the module's message sink.
    createAccessTable(catalog, tableName, table, Messages);
}

// Nullable, allowZeroLength and compressedUnicode are neighbouring bools, so swapping two of them
// in a call still compiles and silently gives the column other properties.
void TDataModAcSqlAbstract::AddTextColumn(const adox::TablePtr& table,
                                          const std::string& columnName, std::int32_t size,
                                          const std::string& defaultText, bool nullable,
                                          bool allowZeroLength, bool compressedUnicode,
                                          adox::ColumnPtr& column) {
    addTextColumn(table, columnName, size, defaultText, nullable, allowZeroLength,
                  compressedUnicode, column);
}

// The caller picks the integer width through adoType; nothing here checks that it names an integer
// type.
void TDataModAcSqlAbstract::AddIntegerColumn(const adox::TablePtr& table,
                                             const std::string& columnName, std::int32_t adoType,
                                             const std::string& defaultText, bool nullable,
                                             adox::ColumnPtr& column) {
    addIntegerColumn(table, columnName, adoType, defaultText, nullable, column);
}

// Seed comes before increment and both have the same type, so a counter meant to run 100, 101, 102
// needs 100, 1 and not 1, 100. There is no default or nullable argument to pass on.
void TDataModAcSqlAbstract::AddCounterColumn(const adox::TablePtr& table,
                                             const std::string& columnName, std::int32_t seed,
                                             std::int32_t increment, adox::ColumnPtr& column) {
    addCounterColumn(table, columnName, seed, increment, column);
}

// Unlike AddTextColumn this takes neither a size nor a default text; the three flags keep the same
// order as there.
void TDataModAcSqlAbstract::AddMemoColumn(const adox::TablePtr& table,
                                          const std::string& columnName, bool nullable,
                                          bool allowZeroLength, bool compressedUnicode,
                                          adox::ColumnPtr& column) {
    addMemoColumn(table, columnName, nullable, allowZeroLength, compressedUnicode, column);
}

// No length is passed for this kind of column; AddVarBinaryColumn is the variant that takes one.
void TDataModAcSqlAbstract::AddBinaryColumn(const adox::TablePtr& table,
                                            const std::string& columnName, bool nullable,
                                            adox::ColumnPtr& column) {
    addBinaryColumn(table, columnName, nullable, column);
}

// The size goes through unchecked, so a limit on it has to be kept by the caller or the builder.
void TDataModAcSqlAbstract::AddVarBinaryColumn(const adox::TablePtr& table,
                                               const std::string& columnName, std::int32_t size,
                                               bool nullable, adox::ColumnPtr& column) {
    addVarBinaryColumn(table, columnName, size, nullable, column);
}

// The default travels as text, not as a date value, and is passed on without being parsed here.
void TDataModAcSqlAbstract::AddDateColumn(const adox::TablePtr& table,
                                          const std::string& columnName,
                                          const std::string& defaultText, bool nullable,
                                          adox::ColumnPtr& column) {
    addDateColumn(table, columnName, defaultText, nullable, column);
}

// The parameters match those of AddDateColumn exactly, so the compiler cannot notice if one is
// called in place of the other; the choice rests with the caller.
void TDataModAcSqlAbstract::AddExtendedDateColumn(const adox::TablePtr& table,
                                                  const std::string& columnName,
                                                  const std::string& defaultText, bool nullable,
                                                  adox::ColumnPtr& column) {
    addExtendedDateColumn(table, columnName, defaultText, nullable, column);
}

// Here nullable stands before precision, while AddDecimalColumn has it after precision and scale.
// Bool and integer convert into each other silently, so arguments copied from one call to the
// other can land in the wrong place.
void TDataModAcSqlAbstract::AddFloatColumn(const adox::TablePtr& table,
                                           const std::string& columnName, std::int32_t adoType,
                                           const std::string& defaultText, bool nullable,
                                           std::int32_t precision, adox::ColumnPtr& column) {
    addFloatColumn(table, columnName, adoType, defaultText, nullable, precision, column);
}

// Precision comes before scale: 10, 2 asks for ten digits in all, two of them after the decimal
// point.
void TDataModAcSqlAbstract::AddDecimalColumn(const adox::TablePtr& table,
                                             const std::string& columnName, std::int32_t adoType,
                                             const std::string& defaultText, std::int32_t precision,
                                             std::int32_t scale, bool nullable,
                                             adox::ColumnPtr& column) {
    addDecimalColumn(table, columnName, adoType, defaultText, precision, scale, nullable, column);
}

// The index name comes before the column name, and both are strings, so a swap compiles. One call
// names one column, and primaryKey and unique are passed as separate flags without being checked
// against each other.
void TDataModAcSqlAbstract::AddIndex(const adox::TablePtr& table, const std::string& indexName,
                                     const std::string& columnName, bool primaryKey, bool unique,
                                     adox::IndexPtr& index) {
    addIndex(table, indexName, columnName, primaryKey, unique, index);
}

}  // namespace velunder
