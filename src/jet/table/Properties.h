#pragma once

// Properties stored with an object in MSysObjects.LvProp: default value, required, allow zero
// length, description and the rest, for the table itself and for each of its columns.
// Layout: docs/format.md#properties-lvprop

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "jet/format/Value.h"
#include "jet/text/CodePage.h"

namespace velunder::jet {

struct Property {
    std::string name;
    uint8_t typeCode = 0;  // Jet type code of the value as stored
    bool ddl = false;      // part of the data definition (as opposed to a display setting)
    Value value;
};

using PropertyList = std::vector<Property>;

const Property* findProperty(const PropertyList& list, std::string_view name);

struct ObjectProperties {
    PropertyList object;                          // the table's (or query's) own
    std::map<std::string, PropertyList> columns;  // by column name
};

// Parses an LvProp value. Throws JetError naming the offset on malformed data.
ObjectProperties parseProperties(std::span<const uint8_t> blob, const TextDecoder& text);

}  // namespace velunder::jet
