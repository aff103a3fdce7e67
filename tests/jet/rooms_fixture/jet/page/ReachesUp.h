// A page/ header that reaches up into table/: the rooms check must name it.
#include "jet/format/Format.h"
#include "jet/table/TableDef.h"
