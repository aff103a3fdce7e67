#pragma once

// The engine's face, errors: every failure of the engine is a JetError whose kind() says what
// went wrong (a password is needed or wrong, the file is damaged at a page, not an Access file,
// unsupported, a value does not fit) and whose message says it to people.

#include "jet/format/JetError.h"
