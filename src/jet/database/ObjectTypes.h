#pragma once

// The object types (MSysObjects.Type) that Jet and Access write.
// Layout: docs/format.md#msysobjects

#include <cstdint>

namespace velunder::jet {

// What an object of type `type` is ("form", "relationship", ...); nullptr for any other type.
// A row of another type cannot be told apart from damage (a table whose type changed), so
// reading refuses it rather than skip it.
const char* objectTypeName(int16_t type);

}  // namespace velunder::jet
