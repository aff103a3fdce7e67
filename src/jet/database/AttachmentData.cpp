/*
 * Unwraps a stored attachment in two layers and returns the file's bytes alone. The outer 8-byte
 * header gives the kind and the stated length; the body is copied or inflated accordingly, and
 * must come out at exactly that length. The content then starts with a header of its own, which is
 * measured, checked and cut off. Failures are JetErrors, and those from inflating are wrapped
 * again with the stored size.
 */
#include "jet/database/AttachmentData.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "jet/format/ByteReader.h"
#include "jet/format/JetError.h"

namespace velunder::jet {

namespace {

constexpr size_t kStoredHeader = 8;
// Output grows by at most this much per inflate call, so memory follows what the stream
// really yields, never what its header claims.
constexpr size_t kInflateStep = size_t{64} << 10;

struct ZStreamEnd {
    // Frees only what zlib allocated; the z_stream itself lives on the caller's stack and must not
    // be deleted.
    void operator()(z_stream* z) const { inflateEnd(z); }
};

// Inflates `in`, which states it yields exactly `stated` bytes.
Bytes inflateStated(std::span<const uint8_t> in, uint64_t stated) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw JetError("zlib cannot start");
    }
    const std::unique_ptr<z_stream, ZStreamEnd> owner(&z);
    // The cast only satisfies zlib's non-const field; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    Bytes out;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // One byte past the stated length is room enough to see that a stream says too little.
        const uint64_t room = stated + 1 - out.size();
        // Reached once one byte too many has come out. For 10 stated bytes the first room is 11; a
        // longer stream fills it, the loop ends at size 11, and the check after it throws.
        if (room == 0) {
            break;
        }
        const size_t step = static_cast<size_t>(std::min<uint64_t>(room, kInflateStep));
        const size_t had = out.size();
        out.resize(had + step);
        z.next_out = out.data() + had;
        z.avail_out = static_cast<uInt>(step);
        rc = inflate(&z, Z_NO_FLUSH);
        // Drops the part of the step that inflate left unfilled, so `out.size()` counts real bytes
        // only and the next room is right.
        out.resize(had + step - z.avail_out);
        // Each call has output room, so no progress can only mean that the input has run out.
        if (rc == Z_BUF_ERROR) {
            throw JetError("its compressed data ends before the stream does, after " +
                           std::to_string(out.size()) + " bytes");
        }
        if (rc != Z_OK && rc != Z_STREAM_END) {
            throw JetError("its compressed data is damaged (zlib error " + std::to_string(rc) +
                           ")");
        }
    }
    if (out.size() > stated) {
        throw JetError("its compressed data inflates to more than the " + std::to_string(stated) +
                       " bytes its header states");
    }
    if (out.size() < stated) {
        throw JetError("its compressed data inflates to " + std::to_string(out.size()) +
                       " bytes, its header states " + std::to_string(stated));
    }
    return out;
}

}  // namespace

uint64_t largestInflatedSize(uint64_t compressedBytes) {
    // 100 compressed bytes allow 103,264. The 64-bit type keeps the product from wrapping for
    // lengths of the 32-bit range.
    return compressedBytes * kMaxInflateRatio + 64;
}

Bytes decodeAttachmentData(std::span<const uint8_t> stored) {
    if (stored.size() < kStoredHeader) {
        throw JetError("attachment data of " + std::to_string(stored.size()) +
                       " bytes is shorter than its 8-byte header");
    }
    const uint32_t kind = le32(stored.data());
    const uint32_t length = le32(stored.data() + 4);
    const std::span<const uint8_t> body = stored.subspan(kStoredHeader);
    Bytes content;
    if (kind == 1) {
        // Refuses an impossible length before any inflating starts; a body of 0 bytes may state at
        // most 64.
        if (length > largestInflatedSize(body.size())) {
            throw JetError("attachment data of " + std::to_string(stored.size()) +
                           " bytes states it inflates to " + std::to_string(length) +
                           " bytes, more than " + std::to_string(body.size()) +
                           " compressed bytes can hold");
        }
        try {
            content = inflateStated(body, length);
        } catch (const JetError& e) {
            throw JetError(
                e, "attachment data of " + std::to_string(stored.size()) + " bytes: " + e.what());
        }
    } else if (kind == 0) {
        // Uncompressed data has to match exactly, so trailing bytes are an error too.
        if (length != body.size()) {
            throw JetError("attachment data of " + std::to_string(stored.size()) +
                           " bytes states " + std::to_string(length) + " bytes after its header, " +
                           "but holds " + std::to_string(body.size()));
        }
        content.assign(body.begin(), body.end());
    } else {
        throw JetError("attachment data of unknown kind " + std::to_string(kind));
    }
    if (content.size() < 4) {
        throw JetError("attachment content of " + std::to_string(content.size()) +
                       " bytes has no header");
    }
    const uint32_t header = le32(content.data());
    // The header's length includes its own 4 bytes, so less than 4 cannot be right. A header as
    // long as the content is allowed and gives an empty file; 20 in a content of 1020 leaves 1000
    // bytes.
    if (header < 4 || header > content.size()) {
        throw JetError("attachment header of " + std::to_string(header) + " bytes in " +
                       std::to_string(content.size()));
    }
    return Bytes(content.begin() + header, content.end());
}

}  // namespace velunder::jet
