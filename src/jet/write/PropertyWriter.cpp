/*
 * Turns column and table designs into property lists and packs such lists into one blob.
 * columnProperties and tableProperties choose what is stored; encodeProperties then writes the
 * version's magic, a block holding each distinct property name once, a block for the object and
 * one for each column. Properties refer to names by position, so the names are gathered before the
 * first block is written. Text goes out as 16-bit units or in code page 1252, as the format tells,
 * and lengths count bytes, not characters.
 */
#include "jet/write/PropertyWriter.h"

#include <algorithm>

#include "jet/format/ByteWriter.h"
#include "jet/format/Flags.h"
#include "jet/format/JetError.h"
#include "jet/text/TextEncoder.h"

namespace velunder::jet {

namespace {

void appendText(Bytes& b, const std::string& s, const Format& format) {
    if (format.has.unicodeText) {
        std::vector<uint16_t> units;
        utf8ToUtf16(s, units, "property text");
        for (uint16_t u : units) {
            append16(b, u);
        }
    } else {
        std::vector<uint8_t> bytes;
        utf8ToCp1252(s, bytes, "property text '" + s + "'");
        appendBytes(b, bytes.data(), bytes.size());
    }
}

// The bytes depend on which alternative the Value holds, not on p.typeCode, so whoever builds a
// Property must keep the two in step. A null, or another alternative without a branch here, ends
// in the JetError.
Bytes encodeValue(const Property& p, const Format& format) {
    Bytes b;
    if (auto* s = std::get_if<std::string>(&p.value)) {
        appendText(b, *s, format);
    } else if (auto* x = std::get_if<bool>(&p.value)) {
        b.push_back(*x ? 1 : 0);
    } else if (auto* u = std::get_if<uint8_t>(&p.value)) {
        b.push_back(*u);
    } else if (auto* i = std::get_if<int16_t>(&p.value)) {
        append16(b, uint16_t(*i));
    } else if (auto* l = std::get_if<int32_t>(&p.value)) {
        append32(b, uint32_t(*l));
    } else if (auto* bytes = std::get_if<Bytes>(&p.value)) {
        b = *bytes;
    } else {
        throw JetError("property '" + p.name + "' has a value type properties cannot hold");
    }
    return b;
}

// Sets ddl; callers clear it afterwards for properties stored without that flag, such as
// Description.
Property make(const std::string& name, ColumnType type, Value v) {
    Property p;
    p.name = name;
    p.typeCode = uint8_t(type);
    p.ddl = true;
    p.value = std::move(v);
    return p;
}

}  // namespace

PropertyList columnProperties(const ColumnDesign& c, const Format& format) {
    PropertyList list;
    const bool text = c.type == ColumnType::Text || c.type == ColumnType::Memo;
    if (c.defaultValue) {
        list.push_back(make("DefaultValue", ColumnType::Memo, *c.defaultValue));
    } else if (c.autoIncrement && c.type == ColumnType::Guid) {
        // An explicit default wins; only without one does an automatic GUID column get this
        // expression.
        list.push_back(make("DefaultValue", ColumnType::Memo, std::string("GenGUID()")));
    }
    // Added whatever the design says, so the list is never empty.
    list.push_back(make("Required", ColumnType::Boolean, c.required));
    if (text) {
        // Stored only when the design states it, be it true or false.
        if (c.allowZeroLength) {
            list.push_back(make("AllowZeroLength", ColumnType::Boolean, *c.allowZeroLength));
        }
        if (format.property.unicodeCompressionProperty) {
            list.push_back(make("UnicodeCompression", ColumnType::Boolean, c.compressedUnicode));
        }
    }
    if (c.validationRule) {
        list.push_back(make("ValidationRule", ColumnType::Text, *c.validationRule));
    }
    if (c.description) {
        Property d = make("Description", ColumnType::Memo, *c.description);
        d.ddl = false;
        list.push_back(d);
    }
    if (c.appendOnly) {
        list.push_back(make("AppendOnly", ColumnType::Boolean, true));
    }
    if (c.allowMultipleValues) {
        list.push_back(make("AllowMultipleValues", ColumnType::Boolean, true));
    }
    if (c.expression) {
        list.push_back(make("Expression", ColumnType::Memo, *c.expression));
        // The value is the column's own type code, held in a property of type Byte.
        list.push_back(make("ResultType", ColumnType::Byte, uint8_t(c.type)));
    }
    return list;
}

PropertyList tableProperties(const TableDesign& t) {
    PropertyList list;
    const bool calculated = std::any_of(t.columns.begin(), t.columns.end(),
                                        [](const ColumnDesign& c) { return c.expression; });
    if (calculated) {
        // The Access version a table needs to be read, changed and designed: older versions
        // would take a calculated column for an ordinary one.
        const std::string version = "14.0.0000.0000";
        for (const char* name : {"FCMinReadVer", "FCMinWriteVer", "FCMinDesignVer"}) {
            Property p = make(name, ColumnType::Text, version);
            p.ddl = false;
            list.push_back(std::move(p));
        }
    }
    return list;
}

Bytes encodeProperties(const std::string& objectName, const PropertyList& object,
                       const ColumnPropertyLists& columns, const Format& format) {
    if (object.empty() && columns.empty()) {
        return {};
    }
    std::vector<std::string> names;
    // Gives a name its position, adding it when new. With column A holding Required and
    // Description, and column B holding Required and ValidationRule, the names get 0, 1 and 2, and
    // B's properties refer to 0 and 2.
    auto nameIndex = [&](const std::string& n) {
        auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) {
            names.push_back(n);
            return uint16_t(names.size() - 1);
        }
        return uint16_t(it - names.begin());
    };
    // These passes must meet every name before the name block is written: writeObject calls
    // nameIndex again, and a name first added there would be missing from the block.
    for (const auto& p : object) {
        nameIndex(p.name);
    }
    for (const auto& [col, list] : columns) {
        for (const auto& p : list) {
            nameIndex(p.name);
        }
    }

    // The magic of the version and a NUL.
    Bytes out(format.property.magic, format.property.magic + 4);

    // Leaves four bytes for the length and returns an offset rather than a pointer, since `out`
    // may move as it grows.
    auto beginBlock = [&](uint16_t type) {
        size_t at = out.size();
        append32(out, 0);
        append16(out, type);
        return at;
    };
    // The length covers the whole block, its own four bytes and the type included: a block without
    // content has length 6.
    auto endBlock = [&](size_t at) { put32(out.data() + at, uint32_t(out.size() - at)); };

    size_t b = beginBlock(kPropertyBlockNames);
    for (const auto& n : names) {
        Bytes t;
        appendText(t, n, format);
        append16(out, uint16_t(t.size()));
        appendBytes(out, t.data(), t.size());
    }
    endBlock(b);

    auto writeObject = [&](uint16_t type, const std::string& owner, const PropertyList& list) {
        size_t at = beginBlock(type);
        Bytes ownerName;
        appendText(ownerName, owner, format);
        // This length counts itself (4 bytes) and the name's length field (2), hence 6 more than
        // the name.
        append32(out, uint32_t(6 + ownerName.size()));
        append16(out, uint16_t(ownerName.size()));
        appendBytes(out, ownerName.data(), ownerName.size());
        for (const auto& p : list) {
            Bytes v = encodeValue(p, format);
            // The 8 is the fixed part of an entry: its length (2), the ddl flag (1), the type (1),
            // the name's position (2) and the value's length (2). An int32_t value thus makes an
            // entry of 12 bytes.
            append16(out, uint16_t(8 + v.size()));
            append8(out, p.ddl ? 1 : 0);
            append8(out, p.typeCode);
            append16(out, nameIndex(p.name));
            append16(out, uint16_t(v.size()));
            appendBytes(out, v.data(), v.size());
        }
        endBlock(at);
    };
    if (!object.empty()) {
        writeObject(kPropertyBlockObject, objectName, object);
    }
    for (const auto& [col, list] : columns) {
        writeObject(kPropertyBlockColumn, col, list);
    }
    return out;
}

}  // namespace velunder::jet
