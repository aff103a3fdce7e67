// One server table rebuilt as a table of the open Access file: its fields become columns through
// the builders, its indexes become Access indexes, and the table is appended to the catalogue.

#include "adox/Catalog.h"
#include "adox/DataType.h"
#include "common/Exception.h"
#include "module/DataAccMySql.h"
#include "mysql/Quote.h"
#include "to_access/ColumnPlan.h"
#include "to_access/TypeDef.h"

namespace velunder {

using namespace adox;

void TDataModAcMySql::addPlannedColumn(const TablePtr& table, const std::string& name,
                                       const ColumnPlan& plan, bool nullable, ColumnPtr& column) {
    using Builder = ColumnPlan::Builder;
    const std::string& def = plan.defaultText;
    switch (plan.builder) {
        case Builder::Counter:
            AddCounterColumn(table, name, 1, 1, column);
            break;
        case Builder::Integer:
            AddIntegerColumn(table, name, plan.adoType, def, nullable, column);
            break;
        case Builder::Text:
            AddTextColumn(table, name, plan.size, def, nullable, true, true, column);
            if (!plan.validationRule.empty()) {
                column->GetProperties()
                    .Item("Jet OLEDB:Column Validation Rule")
                    .SetValue(plan.validationRule);
            }
            break;
        case Builder::Float:
            AddFloatColumn(table, name, plan.adoType, def, nullable, 0, column);
            break;
        case Builder::Decimal:
            AddDecimalColumn(table, name, plan.adoType, def, plan.precision, plan.scale, nullable,
                             column);
            break;
        case Builder::Date:
            AddDateColumn(table, name, def, nullable, column);
            break;
        case Builder::Ole:
            AddBinaryColumn(table, name, nullable, column);
            break;
        case Builder::Binary:
            AddVarBinaryColumn(table, name, plan.size, nullable, column);
            break;
        case Builder::Memo:
            AddMemoColumn(table, name, nullable, true, true, column);
            break;
    }
}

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
    SqlTable.setFetchMode(mysql::FetchMode::Buffered);
    SqlTable.setSql("select * from " + quoted + " where 1=0");
    SqlTable.open();

    OpenReadQuery("Show fields from " + quoted);
    QryRead.first();

    std::string fieldName;
    try {
        ColumnPtr column;
        for (size_t i = 0; i < SqlTable.fieldCount(); ++i) {
            fieldName = QryRead.fieldByName("Field").asText();
            const bool nullable = IsNullable(QryRead.fieldByName("Null").asText());
            const std::string defaultText = QryRead.fieldByName("Default").asText();
            const auto size = static_cast<int32_t>(SqlTable.fieldDef(i).declaredSize);
            ServerColumnDesc desc;
            desc.nullable = nullable;
            desc.defaultText = defaultText;
            desc.declaredSize = size;
            desc.extra = QryRead.fieldByName("Extra").asText();
            if (!IsAutoIncrement(desc.extra)) {
                desc.typeText = QryRead.fieldByName("Type").asText();
            }
            ColumnPlan plan = planColumn(desc, {EngineType, ConvertAllTypes});
            if (auto related = relatedTypes_.find({tableName, fieldName});
                related != relatedTypes_.end()) {
                plan.adoType = related->second;  // the type of the key it names
            }
            if (plan.builder == ColumnPlan::Builder::Date) {
                // Digits of a second decide between Date/Time and Date/Time Extended.
                addTimeColumn(table, tableName, fieldName, desc.typeText, plan.defaultText,
                              nullable, column);
            } else {
                addPlannedColumn(table, fieldName, plan, nullable, column);
            }
            QryRead.next();
        }
    } catch (const std::exception& e) {
        ShowError(e, " while creating field " + fieldName);
        return false;
    }

    OpenReadQuery("show index from " + quoted);
    QryRead.first();
    std::string keyName;
    try {
        IndexPtr index;
        std::string leftOut;
        while (!QryRead.eof()) {
            keyName = QryRead.fieldByName("key_name").asText();
            if (QryRead.fieldByName("Index_type").asText() == "SPATIAL") {
                // Only on a spatial column, which the file holds as bytes that Access cannot
                // index.
                if (leftOut != keyName) {
                    notice("Index " + mysql::quoteIdentifier(keyName) + " of table " + quoted +
                           " was left out: Access has no spatial index.");
                    leftOut = keyName;
                }
                QryRead.next();
                continue;
            }
            AddIndex(table, keyName, QryRead.fieldByName("Column_name").asText(),
                     keyName == "PRIMARY", QryRead.fieldByName("non_unique").asInteger() == 0,
                     index);
            QryRead.next();
        }
    } catch (const std::exception& e) {
        ShowError(e, " while creating index " + keyName);
    }

    try {
        Catalog->GetTables().Append(table);
        result = true;
    } catch (const std::exception& e) {
        ShowError(e, " while creating table " + tableName);
    }
    return result;
}

}  // namespace velunder
