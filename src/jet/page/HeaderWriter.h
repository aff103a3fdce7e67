#pragma once

// Page 0 of a new database: the signature, version, code page and sort order, and the regions
// whose meaning is unknown, written as Access-made files hold them, then masked.
// Layout: docs/format.md#the-header-page

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/crypt/PageEncryptor.h"
#include "jet/format/Format.h"

namespace velunder::jet {

// Creation date written into every new header that has one (an OLE automation date). The per-file
// mask of the security IDs in MSysObjects.Owner and MSysACEs.SID goes with it, and how Jet derives
// that mask is unknown; so the date and the masked IDs are kept together as one set taken from a
// file ADOX made, instead of today's date with IDs nobody can compute.
inline constexpr double kNewFileCreationDate = 42329.94480300926;

// Longest database password a header holds: 20 characters (Jet 4: UCS-2 units, Jet 3: bytes).
inline constexpr size_t kMaxPasswordLength = 20;

// Page 0 of a new file; `password` (UTF-8, empty for none) becomes its database password. Throws
// JetError for a password the format cannot hold, without quoting it. The versions with Office
// encryption keep no password there: with `encryptor` their header names its page key and
// describes the encryption instead.
std::vector<uint8_t> buildHeaderPage(const Format& format, std::string_view password = {},
                                     const PageEncryptor* encryptor = nullptr);

}  // namespace velunder::jet
