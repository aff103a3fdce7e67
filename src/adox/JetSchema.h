#pragma once

// The meeting point of the ADOX-shaped objects and the Jet engine's table descriptions: how a
// stored table reads as ADOX objects, and how a built ADOX table becomes a Jet table.

#include "adox/Catalog.h"
#include "adox/FieldConversion.h"
#include "jet/api/Reading.h"
#include "jet/api/Writing.h"

namespace velunder::adox {

// The ADO type the provider reports for a Jet column.
DataTypeEnum adoType(const jet::ColumnDef& column);

// The ADOX table of a stored table: columns with their provider properties, indexes, and as
// keys the relationships in which it holds the foreign key. The logical indexes Jet keeps for
// relationships belong to those keys and are not among the indexes.
TablePtr tableFromDef(const jet::TableDef& def, const jet::Format& format,
                      const CatalogPtr& catalog,
                      const std::vector<jet::Relationship>& relationships = {});

// The relationship a foreign key of `table` asks for. Raises for a rule Jet has no flag for
// (set to null on update, set to default).
jet::RelationshipDesign relationshipFromKey(const Table& table, const Key& key);

// The Jet table that a built ADOX table asks for, in a file of the given engine type.
jet::TableDesign designFromTable(const Table& table, int engineType);

// What a field of a stored column accepts.
FieldTarget fieldTarget(const jet::ColumnDef& column, const jet::Format& format);

}  // namespace velunder::adox
