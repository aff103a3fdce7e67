#pragma once

// The encoding side of MSysObjects.LvProp: the property blob of a table and its columns (name
// list, then one block per object that has properties).
// Layout: docs/format.md#properties-lvprop

#include <string>
#include <utility>
#include <vector>

#include "jet/format/Format.h"
#include "jet/table/Properties.h"
#include "jet/write/TableDesign.h"

namespace velunder::jet {

// Properties of one column, in column order; columns without any are left out.
using ColumnPropertyLists = std::vector<std::pair<std::string, PropertyList>>;

// The blob; empty when there is nothing to store.
Bytes encodeProperties(const std::string& objectName, const PropertyList& object,
                       const ColumnPropertyLists& columns, const Format& format);

// The data-definition properties of a column as Access keeps them: Required, AllowZeroLength,
// UnicodeCompression (Jet 4 text), DefaultValue, ValidationRule, Description; a calculated
// column's Expression and ResultType.
PropertyList columnProperties(const ColumnDesign& column, const Format& format);

// The properties of the table itself: the Access version it needs (FCMinReadVer and its
// companions) when it has calculated columns; none otherwise.
PropertyList tableProperties(const TableDesign& table);

}  // namespace velunder::jet
