#pragma once

#include <cstdint>
#include <string>

#include "adox/Catalog.h"
#include "session/MessageSink.h"

namespace velunder {

// Table and column builders: each makes its object, sets its type and properties in a fixed
// order and appends it; the builders catch nothing, but createAccessTable shows its error through
// `messages` and leaves `table` empty.
void createAccessTable(const adox::CatalogPtr& catalog, const std::string& tableName,
                       adox::TablePtr& table, MessageSink& messages);
void addTextColumn(const adox::TablePtr& table, const std::string& columnName, std::int32_t size,
                   const std::string& defaultText, bool nullable, bool allowZeroLength,
                   bool compressedUnicode, adox::ColumnPtr& column);
void addIntegerColumn(const adox::TablePtr& table, const std::string& columnName,
                      std::int32_t adoType, const std::string& defaultText, bool nullable,
                      adox::ColumnPtr& column);
void addCounterColumn(const adox::TablePtr& table, const std::string& columnName, std::int32_t seed,
                      std::int32_t increment, adox::ColumnPtr& column);
void addMemoColumn(const adox::TablePtr& table, const std::string& columnName, bool nullable,
                   bool allowZeroLength, bool compressedUnicode, adox::ColumnPtr& column);
void addBinaryColumn(const adox::TablePtr& table, const std::string& columnName, bool nullable,
                     adox::ColumnPtr& column);
// A Binary column of `size` bytes (up to 255, 510 in .accdb files).
void addVarBinaryColumn(const adox::TablePtr& table, const std::string& columnName,
                        std::int32_t size, bool nullable, adox::ColumnPtr& column);
void addDateColumn(const adox::TablePtr& table, const std::string& columnName,
                   const std::string& defaultText, bool nullable, adox::ColumnPtr& column);
// Date/Time Extended (Access 2016 files and later): a date and time exact to 100 ns.
void addExtendedDateColumn(const adox::TablePtr& table, const std::string& columnName,
                           const std::string& defaultText, bool nullable, adox::ColumnPtr& column);
void addFloatColumn(const adox::TablePtr& table, const std::string& columnName,
                    std::int32_t adoType, const std::string& defaultText, bool nullable,
                    std::int32_t precision, adox::ColumnPtr& column);
void addDecimalColumn(const adox::TablePtr& table, const std::string& columnName,
                      std::int32_t adoType, const std::string& defaultText, std::int32_t precision,
                      std::int32_t scale, bool nullable, adox::ColumnPtr& column);
// Makes the index on the first call for a name and adds the column to it on later calls.
void addIndex(const adox::TablePtr& table, const std::string& indexName,
              const std::string& columnName, bool primaryKey, bool unique, adox::IndexPtr& index);

}  // namespace velunder
