// A caller outside the engine that passes its face: the rooms check must name it.
#include "jet/api/Reading.h"
#include "jet/database/Database.h"
