/*
 * Gathers the bytes of a memo or OLE value from wherever its in-row header says they are. Reading
 * and walking both go through collect, which parses the header, checks that the claimed length is
 * really there, and copies the bytes out, lists the rows they came from, or both. Rows come from
 * fetchRow, which keeps one page in memory, so successive pieces on the same page cost one read.
 * The span it returns points into that page and has to be used up before the next fetch.
 */
#include "jet/table/LongValue.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"

namespace velunder::jet {

namespace {

std::string where(RowPointer p) {
    return "long value row at page " + std::to_string(p.page) + " row " + std::to_string(p.row);
}

}  // namespace

LongValueRef parseLongValueHeader(std::span<const uint8_t> field) {
    if (field.size() < kLongValueHeader) {
        throw JetError("memo/OLE field of " + std::to_string(field.size()) +
                       " bytes is shorter than its 12-byte header");
    }
    // The inline bit is tested first, so it wins if both kind bits are set; with neither set the
    // value is a chain. The last four bytes of the header are not read.
    uint32_t word = le32(field.data());
    LongValueRef r;
    r.length = word & kLongValueLengthMask;
    r.kind = (word & kLongValueInline)   ? LongValueKind::Inline
             : (word & kLongValueSingle) ? LongValueKind::Single
                                         : LongValueKind::Chain;
    r.first = RowPointer::fromRaw(le32(field.data() + 4));
    return r;
}

std::span<const uint8_t> LongValueReader::fetchRow(RowPointer p) {
    if (!loaded_ || loadedPage_ != p.page) {
        // Cleared before the read so that, if readPage throws, a half-filled buffer is not taken
        // for loadedPage_ on the next call.
        loaded_ = false;
        file_.readPage(p.page, page_);
        loaded_ = true;
        loadedPage_ = p.page;
    }
    if (page_[0] != kPageTypeData || dataPageOwner(page_) != kLvalOwner) {
        throw JetError(JetErrorKind::Damaged,
                       where(p) + ": the page is not a long-value page but " + describePage(page_),
                       p.page);
    }
    RowSlot s = dataPageRow(format_, page_, p.page, p.row);
    if (s.deleted) {
        throw JetError(JetErrorKind::Damaged, where(p) + ": the row is marked deleted", p.page);
    }
    return std::span<const uint8_t>(page_).subspan(s.start, s.length());
}

// Replaces the contents of out but only appends to rows; either may be null. An inline value adds
// no row. A row is listed once fetched, before its size is checked, so after a throw rows may end
// with the piece that was too short.
uint64_t LongValueReader::collect(std::span<const uint8_t> field, Bytes* out,
                                  std::vector<RowPointer>* rows) {
    LongValueRef ref = parseLongValueHeader(field);
    if (out) {
        out->clear();
    }
    if (ref.kind == LongValueKind::Inline) {
        if (field.size() - kLongValueHeader < ref.length) {
            throw JetError("inline memo/OLE value claims " + std::to_string(ref.length) +
                           " bytes but the row holds " +
                           std::to_string(field.size() - kLongValueHeader));
        }
        if (out) {
            out->assign(field.begin() + kLongValueHeader,
                        field.begin() + kLongValueHeader + ref.length);
        }
        return ref.length;
    }
    if (ref.kind == LongValueKind::Single) {
        auto row = fetchRow(ref.first);
        if (rows) {
            rows->push_back(ref.first);
        }
        if (row.size() < ref.length) {
            throw JetError(where(ref.first) + ": holds " + std::to_string(row.size()) +
                           " bytes of a " + std::to_string(ref.length) + "-byte value");
        }
        if (out) {
            out->assign(row.begin(), row.begin() + ref.length);
        }
        return ref.length;
    }
    // Chain: the visited set bounds the work by the size of the file even if the chain loops.
    std::unordered_set<uint32_t> seen;
    RowPointer p = ref.first;
    uint64_t got = 0;
    if (out) {
        // The length is a claim of up to 30 bits, so the file size caps what is reserved on its
        // word.
        out->reserve(std::min<uint64_t>(ref.length, file_.sizeBytes()));
    }
    // Stops once the length is reached, leaving the last link unfollowed. For a length of 5000 and
    // pieces with 2000 data bytes each, take is 2000, 2000, then 1000. A length of 0 fetches
    // nothing.
    while (got < ref.length) {
        uint32_t key = (p.page << 8) | p.row;
        if (!seen.insert(key).second) {
            throw JetError(where(p) + ": the long value chain loops");
        }
        auto row = fetchRow(p);
        if (rows) {
            rows->push_back(p);
        }
        if (row.size() < 4) {
            throw JetError(where(p) + ": a chain piece is shorter than its 4-byte link");
        }
        uint32_t next = le32(row.data());
        size_t take = std::min<uint64_t>(row.size() - 4, ref.length - got);
        if (out) {
            out->insert(out->end(), row.begin() + 4,
                        row.begin() + 4 + static_cast<std::ptrdiff_t>(take));
        }
        got += take;
        if (next == 0) {
            break;
        }
        p = RowPointer::fromRaw(next);
    }
    if (got < ref.length) {
        throw JetError("memo/OLE value starting at " + where(ref.first) + " claims " +
                       std::to_string(ref.length) + " bytes but its chain holds " +
                       std::to_string(got));
    }
    return got;
}

void LongValueReader::read(std::span<const uint8_t> field, Bytes& out) {
    collect(field, &out, nullptr);
}

uint64_t LongValueReader::walk(std::span<const uint8_t> field, std::vector<RowPointer>* rows) {
    return collect(field, nullptr, rows);
}

}  // namespace velunder::jet
