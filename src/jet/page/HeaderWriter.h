#pragma once

// Page 0 of a new database: the signature, version, code page and sort order, and the regions
// whose meaning is unknown, written as Access-made files hold them, then masked.

#include <cstdint>
#include <vector>

#include "jet/format/WriteFormat.h"

namespace velunder::jet {

// Creation date written into every new Jet 4 header (an OLE automation date). The per-file mask
// of the security IDs in MSysObjects.Owner and MSysACEs.SID goes with it, and how Jet derives that
// mask is unknown; so the date and the masked IDs are kept together as one set taken from a file
// ADOX made, instead of today's date with IDs nobody can compute.
inline constexpr double kJet4HeaderCreationDate = 42329.94480300926;

std::vector<uint8_t> buildHeaderPage(const WriteFormat& format);

}  // namespace velunder::jet
