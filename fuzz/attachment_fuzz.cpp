// Feeds arbitrary bytes to the decoder of an attachment's stored data (a kind, the length it
// states, zlib data or the bytes as they are). A JetError is the expected answer; a crash, a
// sanitizer report, a hang or memory sized from a stated length is a finding.

#include <cstddef>
#include <cstdint>
#include <span>

#include "jet/database/AttachmentData.h"
#include "jet/format/JetError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        velunder::jet::decodeAttachmentData(std::span<const uint8_t>(data, size));
    } catch (const velunder::jet::JetError&) {
    }
    return 0;
}
