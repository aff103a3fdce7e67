#pragma once

// The engine's face, values: the column types and their facts, the one form a cell value has on
// both the reading and the writing side (jet::Value), the text forms of GUIDs, decimals and
// currency, the stored flag bits callers look at, and which characters the Jet 3 code page holds.

#include "jet/api/Errors.h"
#include "jet/format/Flags.h"
#include "jet/format/Value.h"
#include "jet/format/ValueText.h"
#include "jet/text/CodePage.h"
