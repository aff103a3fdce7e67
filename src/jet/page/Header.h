#pragma once

// Page 0 of an Access file: the signature, the Jet version, and the RC4-masked region that holds
// the code page, sort order, encryption key, password and creation date.
// Layout: docs/format.md#the-header-page

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/format/Format.h"

namespace velunder::jet {

struct Header {
    JetVersion version = JetVersion::Jet4;
    uint16_t codePage = 0;
    uint16_t sortOrder = 0;      // collation LCID (1033 = "General")
    uint8_t sortVersion = 0;     // of that collation, where the format records one
    double creationDate = 0;     // OLE date; Jet 3 files leave it 0
    uint32_t encryptionKey = 0;  // non-zero: every page but 0 is encrypted
    bool hasPassword = false;
    std::string password;  // UTF-8, as stored; empty when none

    const Format& format() const { return Format::of(version); }
};

// The 128 key-stream bytes that mask the header region starting at 0x18.
constexpr size_t kHeaderMaskOffset = 0x18;

// XORs the header mask over page 0 in place (the mask is its own inverse).
void applyHeaderMask(std::span<uint8_t> page0, JetVersion version);

// Parses the first bytes of a file (at least 0x100). Throws JetError naming the format for
// anything that is not a Jet 3, Jet 4 or ACE (Access 2007 and later) database. Does not check
// the password.
Header parseHeader(std::span<const uint8_t> firstBytes);

class PageFile;

// Page 0 of an open file, read once for all who need it: its facts, and its bytes with the masked
// region uncovered when the file is encrypted (the form page decryption is set up from). The
// whole page where the file has one: Access 2007 and later describe their encryption past the
// first 0x100 bytes.
struct HeaderPage {
    Header header;
    std::vector<uint8_t> bytes;
};
HeaderPage readHeaderPage(const PageFile& file);

}  // namespace velunder::jet
