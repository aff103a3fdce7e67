// An attachment's stored data states its own length; every case where that length and the bytes
// disagree is refused before memory is sized from it, and real high compression still decodes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "jet/database/AttachmentData.h"
#include "jet/format/JetError.h"

using namespace velunder::jet;

namespace {

// Appends v low byte first, so 8 becomes 08 00 00 00.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The content Access stores: its header (its own length, then the extension), then the file.
Bytes content(const Bytes& file) {
    Bytes c;
    // The header length counts its own four bytes: 4 plus the three letters of txt and a NUL make
    // 8. The explicit length 4 below keeps that NUL.
    put32(c, 8);
    for (char ch : std::string("txt\0", 4)) {
        c.push_back(static_cast<uint8_t>(ch));
    }
    c.insert(c.end(), file.begin(), file.end());
    return c;
}

// compressBound gives the worst-case size; compress then sets n to the bytes really written, and
// the resize drops the rest so that nothing follows the stream.
Bytes deflated(const Bytes& in) {
    uLongf n = compressBound(in.size());
    Bytes out(n);
    EXPECT_EQ(compress(out.data(), &n, in.data(), in.size()), Z_OK);
    out.resize(n);
    return out;
}

// kind and stated are written as given, without regard to body, so a test can state a length that
// the bytes contradict. Kind 0 carries the content as it is, kind 1 a zlib stream.
Bytes stored(uint32_t kind, uint32_t stated, const Bytes& body) {
    Bytes s;
    put32(s, kind);
    put32(s, stated);
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// An empty return means the data decoded without a JetError; the caller's search for a message
// part then fails. An exception of another type passes through.
std::string errorOf(const Bytes& s) {
    try {
        decodeAttachmentData(s);
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(AttachmentData, DecodesStoredAndCompressedFilesUpToZlibsHighestRatio) {
    const Bytes file = {'h', 'e', 'l', 'l', 'o'};
    const Bytes c = content(file);
    EXPECT_EQ(decodeAttachmentData(stored(0, static_cast<uint32_t>(c.size()), c)), file);
    EXPECT_EQ(decodeAttachmentData(stored(1, static_cast<uint32_t>(c.size()), deflated(c))), file);
    // Eight MiB of zeros deflate to about 8 KiB: near the largest ratio, and still taken.
    const Bytes zeros(8u << 20, 0);
    const Bytes big = content(zeros);
    const Bytes packed = deflated(big);
    // Makes sure the sample really passes a ratio of 1000 to 1, or the decode below would not test
    // the extreme.
    ASSERT_GT(big.size() / packed.size(), 1000u);
    EXPECT_EQ(decodeAttachmentData(stored(1, static_cast<uint32_t>(big.size()), packed)), zeros);
}

TEST(AttachmentData, LengthsTheBytesCannotHoldAreRefused) {
    const Bytes c = content({'h', 'e', 'l', 'l', 'o'});
    // Here n is 8 header bytes plus 5 of the file, 13, so the claims one off are 12 and 14.
    const uint32_t n = static_cast<uint32_t>(c.size());
    Bytes cut = deflated(c);
    cut.resize(cut.size() / 2);
    const struct {
        const char* what;
        Bytes data;
        std::string message;
    } cases[] = {
        {"compressed, claiming 4 GiB", stored(1, 0xFFFFFFFFu, deflated(c)),
         "states it inflates to 4294967295 bytes, more than"},
        {"compressed, claiming a byte less", stored(1, n - 1, deflated(c)),
         "inflates to more than the " + std::to_string(n - 1) + " bytes its header states"},
        {"compressed, claiming a byte more", stored(1, n + 1, deflated(c)),
         "inflates to " + std::to_string(n) + " bytes, its header states " + std::to_string(n + 1)},
        {"compressed, cut short", stored(1, n, cut), "ends before the stream does"},
        {"compressed, not zlib", stored(1, n, Bytes(20, 0x55)), "damaged"},
        {"stored, claiming 4 GiB", stored(0, 0xFFFFFFFFu, c),
         "states 4294967295 bytes after its header, but holds " + std::to_string(n)},
        {"stored, claiming a byte less", stored(0, n - 1, c), "but holds"},
        {"of an unknown kind", stored(2, n, c), "unknown kind 2"},
        {"shorter than its header", Bytes{1, 0, 0}, "shorter than its 8-byte header"},
    };
    for (const auto& k : cases) {
        const std::string e = errorOf(k.data);
        EXPECT_NE(e.find(k.message), std::string::npos) << k.what << ": " << e;
    }
}
