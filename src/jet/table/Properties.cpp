/*
 * Turns a property blob into lists of named, typed values, one for the object and one per column.
 * The blob is a 4-byte signature followed by length-prefixed blocks: name blocks fill a table of
 * names, and object and column blocks hold entries that refer to that table by index. Names
 * therefore have to come before the entries that use them. A length that does not fit what
 * encloses it ends the parse with a JetError, and the caller gets no partial result.
 */
#include "jet/table/Properties.h"

#include <algorithm>
#include <cstring>

#include "common/AsciiCase.h"
#include "jet/format/ByteReader.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/table/RowCodec.h"
#include "jet/value/FixedValue.h"

namespace velunder::jet {

namespace {

Value decodePropertyValue(uint8_t type, std::span<const uint8_t> b, const TextDecoder& text) {
    auto t = static_cast<ColumnType>(type);
    switch (t) {
        case ColumnType::Text:
        case ColumnType::Memo: {
            std::string s;
            text.appendText(b, s);
            return s;
        }
        case ColumnType::Binary:
        case ColumnType::Ole:
            return Bytes(b.begin(), b.end());
        default:
            break;
    }
    try {
        return decodeFixedValue(t, b, 0);
    } catch (const JetError&) {
        // Access writes some values wider than their type says (ColumnOrder: Integer in 4
        // bytes); the stored length wins.
        switch (b.size()) {
            // Only the length counts here: one byte is read as unsigned, two and four as signed,
            // so FF FF gives -1. Any other length, zero included, stays raw bytes.
            case 1:
                return b[0];
            case 2:
                return static_cast<int16_t>(le16(b.data()));
            case 4:
                return static_cast<int32_t>(le32(b.data()));
            default:
                return Bytes(b.begin(), b.end());
        }
    }
}

}  // namespace

// The first match wins when a name occurs twice. The pointer leads into list and goes stale when
// the list grows or is destroyed.
const Property* findProperty(const PropertyList& list, std::string_view name) {
    for (const auto& p : list) {
        if (sameIgnoringAsciiCase(p.name, name)) {
            return &p;
        }
    }
    return nullptr;
}

ObjectProperties parseProperties(std::span<const uint8_t> blob, const TextDecoder& text) {
    ObjectProperties out;
    ByteReader r(blob, "property value");
    // The memcmp calls read four bytes, the fourth being the zero that ends the literal, so the
    // size has to be settled first.
    r.need(0, 4);
    if (std::memcmp(blob.data(), "MR2", 4) != 0 && std::memcmp(blob.data(), "KKD", 4) != 0) {
        throw JetError("property value does not start with MR2 or KKD");
    }
    std::vector<std::string> names;
    size_t pos = 4;
    while (pos + 6 <= blob.size()) {
        uint32_t blockLen = r.u32(pos);
        uint16_t type = r.u16(pos + 4);
        // blockLen counts its own 6-byte header, so the lower bound also guarantees that the loop
        // moves forward. The loop condition keeps the subtraction from wrapping.
        if (blockLen < 6 || blockLen > blob.size() - pos) {
            throw JetError("property block at offset " + std::to_string(pos) + " claims " +
                           std::to_string(blockLen) + " bytes; " +
                           std::to_string(blob.size() - pos) + " remain");
        }
        size_t end = pos + blockLen;
        size_t p = pos + 6;
        if (type == kPropertyBlockNames) {
            while (p + 2 <= end) {
                size_t len = r.u16(p);
                if (p + 2 + len > end) {
                    throw JetError("property name at offset " + std::to_string(p) +
                                   " runs past its block");
                }
                names.push_back(text.name(r.bytes(p + 2, len)));
                p += 2 + len;
            }
        } else if (type == kPropertyBlockObject || type == kPropertyBlockColumn) {
            uint32_t headerLen = r.u32(p);
            size_t nameLen = r.u16(p + 4);
            // headerLen covers itself, the 2-byte name length and the name; a 10-byte name needs
            // at least 16. Surplus bytes are skipped with the header.
            if (headerLen < 6 || p + headerLen > end || 6 + nameLen > headerLen) {
                throw JetError("property block at offset " + std::to_string(pos) +
                               " has a malformed name header");
            }
            std::string owner = text.name(r.bytes(p + 6, nameLen));
            // Indexing creates the list, so a column whose block has no entries still gets an
            // empty one, and a second block for the same column adds to the first.
            PropertyList& list = type == kPropertyBlockObject ? out.object : out.columns[owner];
            p += headerLen;
            while (p + 8 <= end) {
                size_t entryLen = r.u16(p);
                if (entryLen < 8 || p + entryLen > end) {
                    throw JetError("property entry at offset " + std::to_string(p) + " claims " +
                                   std::to_string(entryLen) + " bytes");
                }
                Property prop;
                prop.ddl = r.u8(p + 2) != 0;
                prop.typeCode = r.u8(p + 3);
                size_t nameIndex = r.u16(p + 4);
                size_t valueLen = r.u16(p + 6);
                // This also refuses an entry that comes before any name block, as names is then
                // empty.
                if (nameIndex >= names.size()) {
                    throw JetError("property entry at offset " + std::to_string(p) +
                                   " names property " + std::to_string(nameIndex) + " of " +
                                   std::to_string(names.size()));
                }
                // The value follows 8 bytes of entry header, so a 4-byte value needs an entryLen
                // of 12 or more.
                if (8 + valueLen > entryLen) {
                    throw JetError("property value at offset " + std::to_string(p) +
                                   " runs past its entry");
                }
                prop.name = names[nameIndex];
                prop.value = decodePropertyValue(prop.typeCode, r.bytes(p + 8, valueLen), text);
                list.push_back(std::move(prop));
                p += entryLen;
            }
        }
        // Going to the block's end passes over block types not handled above, and leftover bytes
        // too few for a name or an entry.
        pos = end;
    }
    return out;
}

}  // namespace velunder::jet
