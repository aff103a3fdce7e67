#pragma once

// The engine's face, reading: opening a file (Database), its header page and page decryption
// (for a password check before opening), the table definitions, rows, saved queries,
// relationships, the values of complex columns and the documents Access keeps.

#include "jet/api/Errors.h"
#include "jet/api/Values.h"
#include "jet/crypt/PageDecryptor.h"
#include "jet/database/AccessDocuments.h"
#include "jet/database/ComplexColumns.h"
#include "jet/database/Database.h"
#include "jet/database/Relationships.h"
#include "jet/database/SavedQuery.h"
#include "jet/page/Header.h"
#include "jet/page/PageFile.h"
#include "jet/table/TableDef.h"
