#pragma once

// The engine's face, writing: creating a new file from table designs (DatabaseWriter), appending
// rows to it, copying a whole file (DatabaseCopy), and the temporary files a new file is built in
// until it is complete.

#include "jet/api/Reading.h"
#include "jet/page/TempFile.h"
#include "jet/write/DatabaseCarry.h"
#include "jet/write/DatabaseCopy.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/TableDesign.h"
