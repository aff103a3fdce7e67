#pragma once

// The engine's face, checking: the structural check of a whole file, its indexes included.

#include "jet/api/Errors.h"
#include "jet/check/Check.h"
