// One server table rebuilt as a table of the open Access file: its fields become columns through
// the builders, its indexes become Access indexes, and the table is appended to the catalogue.

#include "adox/Catalog.h"
#include "adox/DataType.h"
#include "common/Exception.h"
#include "mysql/Quote.h"
#include "to_access/ColumnPlan.h"
#include "to_access/TableBuilders.h"
#include "to_access/ToAccessCopy.h"
#include "to_access/TypeDef.h"

namespace velunder {

using namespace adox;

// Turns a plan into the one builder call it names. The Counter, Ole, Binary and Memo builders are
// handed no default, so a default text in the plan has no effect for them.
void ToAccessCopy::addPlannedColumn(const TablePtr& table, const std::string& name,
                                    const ColumnPlan& plan, bool nullable, ColumnPtr& column) {
    using Builder = ColumnPlan::Builder;
    const std::string& def = plan.defaultText;
    switch (plan.builder) {
        case Builder::Counter:
            addCounterColumn(table, name, 1, 1, column);
            break;
        case Builder::Integer:
            addIntegerColumn(table, name, plan.adoType, def, nullable, column);
            break;
        case Builder::Text:
            addTextColumn(table, name, plan.size, def, nullable, true, true, column);
            // The rule is a property of the finished column, so it can be set only after the
            // builder has filled `column`. It is still in time for the file, as buildTable()
            // appends the table last.
            if (!plan.validationRule.empty()) {
                column->GetProperties()
                    .Item("Jet OLEDB:Column Validation Rule")
                    .SetValue(plan.validationRule);
            }
            break;
        case Builder::Float:
            addFloatColumn(table, name, plan.adoType, def, nullable, 0, column);
            break;
        case Builder::Decimal:
            addDecimalColumn(table, name, plan.adoType, def, plan.precision, plan.scale, nullable,
                             column);
            break;
        case Builder::Date:
            addDateColumn(table, name, def, nullable, column);
            break;
        case Builder::Ole:
            addBinaryColumn(table, name, nullable, column);
            break;
        case Builder::Binary:
            addVarBinaryColumn(table, name, plan.size, nullable, column);
            break;
        case Builder::Memo:
            addMemoColumn(table, name, nullable, true, true, column);
            break;
    }
}

// Returns true only when the table has reached the file's catalogue. A field that fails ends the
// build with nothing appended; an index that fails is reported, and the table still goes in. On
// false, copyDatabaseToAccess() goes on if the name is a view and otherwise stops building.
bool ToAccessCopy::buildTable(const std::string& tableName) {
    bool result = false;
    TablePtr table;
    createAccessTable(file_.catalog, tableName, table, messages_);
    if (!table) {
        return false;
    }
    const std::string quoted = mysql::quoteIdentifier(tableName);

    // Row-less query: its fields are the columns to make, with their declared sizes.
    server_.rows.close();
    // Set on each call because the row copy switches this same query to Streaming.
    server_.rows.setFetchMode(mysql::FetchMode::Buffered);
    server_.rows.setSql("select * from " + quoted + " where 1=0");
    server_.rows.open();

    server_.openReadQuery("Show fields from " + quoted);
    server_.catalog.first();

    // Declared outside the try block so that the handler can name the field that failed.
    std::string fieldName;
    try {
        ColumnPtr column;
        // The two queries are paired by position: row i of the field listing has to describe field
        // i of the row-less query. That is why next() closes every turn, whichever way the column
        // was added.
        for (size_t i = 0; i < server_.rows.fieldCount(); ++i) {
            fieldName = server_.catalog.fieldByName("Field").asText();
            const bool nullable = IsNullable(server_.catalog.fieldByName("Null").asText());
            const std::string defaultText = server_.catalog.fieldByName("Default").asText();
            const auto size = static_cast<int32_t>(server_.rows.fieldDef(i).declaredSize);
            ServerColumnDesc desc;
            desc.nullable = nullable;
            desc.defaultText = defaultText;
            desc.declaredSize = size;
            desc.extra = server_.catalog.fieldByName("Extra").asText();
            // For an auto-increment column the type text stays empty; planColumn() decides on
            // `extra` before it looks at the type.
            if (!IsAutoIncrement(desc.extra)) {
                desc.typeText = server_.catalog.fieldByName("Type").asText();
            }
            ColumnPlan plan = planColumn(desc, {options_.engineType, options_.convertAllTypes});
            // A column of a foreign key may need the type of the key it refers to, or the two
            // could not be related. Only adoType is replaced: the builder, size and default of the
            // plan stay.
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
            server_.catalog.next();
        }
    } catch (const std::exception& e) {
        file_.showError(e, " while creating field " + fieldName);
        return false;
    }

    // This reuses the catalog query and discards the field listing, which the loop above has
    // finished with.
    server_.openReadQuery("show index from " + quoted);
    server_.catalog.first();
    std::string keyName;
    try {
        // Kept across the turns of the loop and handed to each addIndex() call, since the server
        // lists one row per indexed column: an index on (a, b) comes as two rows with the same
        // key_name.
        IndexPtr index;
        std::string leftOut;
        while (!server_.catalog.eof()) {
            keyName = server_.catalog.fieldByName("key_name").asText();
            if (server_.catalog.fieldByName("Index_type").asText() == "SPATIAL") {
                // Only on a spatial column, which the file holds as bytes that Access cannot
                // index.
                if (leftOut != keyName) {
                    notice("Index " + mysql::quoteIdentifier(keyName) + " of table " + quoted +
                           " was left out: Access has no spatial index.");
                    leftOut = keyName;
                }
                // The continue skips the next() at the end of the loop, so the row has to be
                // passed here or the loop would never end.
                server_.catalog.next();
                continue;
            }
            // MySQL names every primary key PRIMARY and allows no other index that name.
            // non_unique is 0 for an index that refuses duplicates.
            addIndex(table, keyName, server_.catalog.fieldByName("Column_name").asText(),
                     keyName == "PRIMARY",
                     server_.catalog.fieldByName("non_unique").asInteger() == 0, index);
            server_.catalog.next();
        }
    } catch (const std::exception& e) {
        file_.showError(e, " while creating index " + keyName);
    }

    try {
        // Columns, validation rules and indexes are already on the table object and enter the file
        // with it in this one step.
        file_.catalog->GetTables().Append(table);
        result = true;
    } catch (const std::exception& e) {
        file_.showError(e, " while creating table " + tableName);
    }
    return result;
}

}  // namespace velunder
