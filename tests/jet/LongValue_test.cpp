// Memo/OLE values in their three shapes on a hand-built LVAL page, and the broken shapes a
// damaged file can hold: a looping chain, a chain shorter than its length, a deleted piece.

#include <gtest/gtest.h>

#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"
#include "jet/table/LongValue.h"

using namespace velunder::jet;

namespace {

// Builds a two-page Jet 4 image in memory and reads long values back through LongValueReader.
// Field headers and chain pieces are assembled by hand, so each test controls every length, kind
// flag and pointer. A pointer is the page number shifted left by 8, plus the row number. Good
// values are compared as text, broken ones by a fragment of the JetError message.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A Jet 4 file of two pages; page 1 is an LVAL page holding `rows` (row i packed below row i-1).
PageFile lvalFile(const std::vector<std::vector<uint8_t>>& rows, uint16_t deletedRow = 0xFFFF) {
    const Format& f = Format::jet4();
    std::vector<uint8_t> bytes(2 * f.pageSize, 0);
    uint8_t* page = bytes.data() + f.pageSize;
    page[0] = kPageTypeData;
    page[1] = 1;
    std::vector<uint8_t> pg(page, page + f.pageSize);
    put32(pg, 4, kLvalOwner);
    pg[f.dataRowCount] = static_cast<uint8_t>(rows.size());
    // Rows fill the page from its end downwards while their offsets go up the row table. With
    // 4096-byte pages, rows of 6, 10 and 8 bytes start at 4090, 4080 and 4072.
    size_t end = f.pageSize;
    for (size_t i = 0; i < rows.size(); ++i) {
        size_t start = end - rows[i].size();
        std::copy(rows[i].begin(), rows[i].end(), pg.begin() + static_cast<std::ptrdiff_t>(start));
        // The deleted mark shares the 16-bit entry with the offset, so the row's bytes stay in
        // place and only the flag differs.
        uint16_t off = static_cast<uint16_t>(start) | (i == deletedRow ? kRowDeleted : 0);
        pg[f.dataFirstRow + 2 * i] = static_cast<uint8_t>(off);
        pg[f.dataFirstRow + 2 * i + 1] = static_cast<uint8_t>(off >> 8);
        end = start;
    }
    std::copy(pg.begin(), pg.end(), bytes.begin() + f.pageSize);
    PageFile file = PageFile::fromBytes(bytes);
    file.setPageSize(f.pageSize);
    return file;
}

// The last four of the 12 header bytes stay zero; inline data follows directly after them.
std::vector<uint8_t> header(uint32_t lengthAndKind, uint32_t pointer,
                            std::vector<uint8_t> inlineData = {}) {
    std::vector<uint8_t> h(12, 0);
    put32(h, 0, lengthAndKind);
    put32(h, 4, pointer);
    h.insert(h.end(), inlineData.begin(), inlineData.end());
    return h;
}

// The four-byte pointer to the next piece comes before the data, and 0 ends the chain.
std::vector<uint8_t> piece(uint32_t next, const std::string& data) {
    std::vector<uint8_t> p(4, 0);
    put32(p, 0, next);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

std::string readAll(PageFile& file, const std::vector<uint8_t>& field) {
    LongValueReader r(file, Format::jet4());
    Bytes out;
    r.read(field, out);
    return std::string(out.begin(), out.end());
}

// A read that succeeds gives an empty string, in which no expected fragment is found, so the
// calling check fails.
std::string errorOf(PageFile& file, const std::vector<uint8_t>& field) {
    try {
        readAll(file, field);
    } catch (const JetError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(LongValue, InlineSingleAndChain) {
    PageFile file =
        lvalFile({{'s', 'i', 'n', 'g', 'l', 'e'}, piece((1 << 8) | 2, "chain-"), piece(0, "end!")});
    EXPECT_EQ(readAll(file, header(kLongValueInline | 3, 0, {'a', 'b', 'c'})), "abc");
    EXPECT_EQ(readAll(file, header(kLongValueSingle | 6, (1 << 8) | 0)), "single");
    // No kind flag means a chain: 6 bytes from row 1, then 4 from row 2.
    EXPECT_EQ(readAll(file, header(10, (1 << 8) | 1)), "chain-end!");
    EXPECT_EQ(readAll(file, header(8, (1 << 8) | 1)), "chain-en");  // length ends inside a piece
}

TEST(LongValue, BrokenShapesAreRefused) {
    PageFile file = lvalFile({piece((1 << 8) | 0, "again"), piece(0, "short"), {'x'}}, 2);
    // Row 0 names itself as next, and 100 is far more than its 5 bytes, so the length cannot end
    // the read before the loop shows.
    EXPECT_NE(errorOf(file, header(100, (1 << 8) | 0)).find("loops"), std::string::npos);
    EXPECT_NE(errorOf(file, header(100, (1 << 8) | 1)).find("holds 5"), std::string::npos);
    EXPECT_NE(errorOf(file, header(kLongValueSingle | 1, (1 << 8) | 2)).find("deleted"),
              std::string::npos);
    EXPECT_NE(errorOf(file, header(kLongValueSingle | 1, (7 << 8) | 0)).find("beyond the end"),
              std::string::npos);
    EXPECT_NE(errorOf(file, header(kLongValueInline | 9, 0, {'a'})).find("claims 9"),
              std::string::npos);
    EXPECT_NE(errorOf(file, {1, 2, 3}).find("12-byte header"), std::string::npos);
}
