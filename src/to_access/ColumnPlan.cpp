/*
 * Decides which Access column a MySQL column becomes, working only on the description it is given.
 * planColumn() looks at auto-increment first, then at the kind from the type table, and with
 * allTypes hands kinds unknown there to planOther(). The resulting ColumnPlan is later turned into
 * a builder call by addPlannedColumn(). No state is kept between calls, and a refused type leaves
 * as an exception. bitHeldAsNumber() also serves the statement that reads the rows, which keeps a
 * bit column's type and the form of its values in agreement.
 */
#include "to_access/ColumnPlan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "adox/Catalog.h"
#include "adox/DataType.h"
#include "common/Exception.h"
#include "to_access/TypeDef.h"

namespace velunder {

using namespace adox;
using Builder = ColumnPlan::Builder;

namespace {

// Access keeps a validation rule of at most this many characters.
constexpr size_t kMaxValidationRule = 2048;

ColumnPlan plan(Builder b, int adoType = 0) {
    ColumnPlan p;
    p.builder = b;
    p.adoType = adoType;
    return p;
}

// Matches a whole type name, not just a prefix: "bit" and "bit(5)" match bit, while
// "geometrycollection" does not match geometry, because a letter follows, and needs its own entry
// in isSpatial().
bool startsWithName(std::string_view text, std::string_view name) {
    if (!text.starts_with(name)) {
        return false;
    }
    return text.size() == name.size() || text[name.size()] == '(' || text[name.size()] == ' ';
}

// The number in "name(n)", or 0.
int32_t width(std::string_view typeText) {
    const size_t open = typeText.find('(');
    if (open == std::string_view::npos) {
        return 0;
    }
    int32_t n = 0;
    const char* first = typeText.data() + open + 1;
    auto r = std::from_chars(first, typeText.data() + typeText.size(), n);
    const char* end = typeText.data() + typeText.size();
    // The number counts only when a closing parenthesis follows it directly: bit(12) gives 12, but
    // decimal(10,2) gives 0, as the comma stops the reading. The test against end comes first so
    // that nothing past the text is read.
    return r.ec == std::errc() && r.ptr != end && *r.ptr == ')' ? n : 0;
}

// A bit default as the server shows it, b'101', as its number; other texts as they are.
std::string bitDefault(const std::string& text) {
    // The length test keeps a bare b' from passing with its one quote taken as both the opening
    // and the closing one.
    if (text.size() < 3 || !text.starts_with("b'") || text.back() != '\'') {
        return text;
    }
    uint64_t v = 0;
    for (size_t i = 2; i + 1 < text.size(); ++i) {
        // Each digit doubles the value so far and adds itself: b'101' goes 1, 2, 5.
        v = v * 2 + (text[i] == '1' ? 1 : 0);
    }
    return std::to_string(v);
}

// Access's rule that lets only the listed texts in: In ("a","b"), quotes doubled.
std::string inRule(const std::vector<std::string>& values) {
    std::string rule = "In (";
    for (size_t i = 0; i < values.size(); ++i) {
        rule += i ? ",\"" : "\"";
        for (char c : values[i]) {
            rule += c;
            if (c == '"') {
                rule += '"';
            }
        }
        rule += '"';
    }
    return rule + ")";
}

// Characters of a UTF-8 text (Access counts a column's size in characters).
size_t characters(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte é counts
    // once.
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool decimalFits(int32_t precision, int32_t scale, int engineType) {
    if (precision == 0) {
        return true;  // not read from the type text: the column takes the provider's default
    }
    if (engineType == kEngineAccess97) {
        // Access 97 keeps decimals as currency: four decimals, 922337203685477 whole.
        return scale <= 4 && precision - scale <= 14;
    }
    return precision <= 28;
}

bool isSpatial(std::string_view typeText) {
    static constexpr std::array<std::string_view, 8> kNames = {
        "geometry",   "point",           "linestring",   "polygon",
        "multipoint", "multilinestring", "multipolygon", "geometrycollection"};
    return std::any_of(kNames.begin(), kNames.end(),
                       [&](std::string_view n) { return startsWithName(typeText, n); });
}

// Types outside the type table, when every type is asked for; nothing for those still unknown.
std::optional<ColumnPlan> planOther(const ServerColumnDesc& c, const ColumnPlanOptions& o) {
    const std::string_view t = c.typeText;
    if (startsWithName(t, "bit")) {
        // A bit type without a width is one bit wide.
        const int bits = std::max(1, width(t));
        ColumnPlan p = plan(Builder::Integer);
        p.defaultText = bitDefault(c.defaultText);
        if (bits == 1) {
            // Yes/No holds no NULL: a column that may hold one keeps 0, 1 and NULL as a Byte.
            p.adoType = c.nullable ? adUnsignedTinyInt : adBoolean;
        } else if (bits <= 8) {
            p.adoType = adUnsignedTinyInt;
        } else if (bits <= 15) {
            // The Access type is signed from here on, so one bit is lost to the sign: 15 bits
            // reach 32767, the most a small integer holds, and bit(16), up to 65535, needs the
            // next type.
            p.adoType = adSmallInt;
        } else if (bits <= 31) {
            p.adoType = adInteger;
        } else if (bitHeldAsNumber(bits, o.engineType)) {
            p.adoType = adBigInt;
        } else {
            // Starting the plan anew also drops the numeric default set above, which has no
            // meaning for bytes. The size rounds up to whole bytes: bit(33) takes 5, bit(64) takes
            // 8.
            p = plan(Builder::Binary);
            p.size = (bits + 7) / 8;
        }
        return p;
    }
    if (startsWithName(t, "binary") || startsWithName(t, "varbinary")) {
        const int32_t bytes = width(t);
        const int32_t most = o.engineType >= kEngineAccess2007 ? 510 : 255;
        // varbinary(300) becomes an OLE column in a file older than Access 2007 and a binary
        // column of 300 bytes from there on.
        if (bytes > most) {
            return plan(Builder::Ole);
        }
        ColumnPlan p = plan(Builder::Binary);
        // binary(0) is legal in MySQL, but the column is given at least one byte.
        p.size = std::max(1, bytes);
        return p;
    }
    if (startsWithName(t, "json")) {
        return plan(Builder::Memo);
    }
    if (isSpatial(t)) {
        return plan(Builder::Ole);  // their well-known binary form
    }
    return std::nullopt;
}

}  // namespace

// rowStatement() casts a bit column to a number on this same answer, so a change here moves both
// the column type and the values. bit(40) is a number only from Access 2016 on; bit(64) never is,
// as its highest values pass the signed 64-bit range.
bool bitHeldAsNumber(int bits, int engineType) {
    return bits <= 31 || (bits <= 63 && engineType >= kEngineAccess2016);
}

std::vector<std::string> enumValues(std::string_view typeText) {
    std::vector<std::string> values;
    size_t i = typeText.find('(');
    if (i == std::string_view::npos) {
        return values;
    }
    ++i;
    // Reads the list character by character, because a comma or parenthesis may be part of a
    // quoted value. Anything but a quote where a value should start ends the list; a text without
    // a parenthesis gives no values.
    while (i < typeText.size() && typeText[i] == '\'') {
        std::string v;
        ++i;
        while (i < typeText.size()) {
            if (typeText[i] == '\'') {
                // Two quotes in a row stand for one inside the value: 'it''s' gives it's. A single
                // one ends the value, and i stays on it until the step after the push.
                if (i + 1 < typeText.size() && typeText[i + 1] == '\'') {
                    v += '\'';
                    i += 2;
                    continue;
                }
                break;
            }
            if (typeText[i] == '\\' && i + 1 < typeText.size()) {
                // The server writes \\, \n, \r and \0 inside these quotes.
                const char e = typeText[i + 1];
                v += e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
                i += 2;
                continue;
            }
            v += typeText[i++];
        }
        values.push_back(std::move(v));
        ++i;  // the closing quote
        if (i < typeText.size() && typeText[i] == ',') {
            ++i;
        }
    }
    return values;
}

std::string accessTypeName(int adoType) {
    switch (adoType) {
        case adBoolean:
            return "Yes/No";
        case adUnsignedTinyInt:
            return "Byte";
        // These are Access's own names, which sit one step away from the ADO ones: Access calls
        // the 16-bit type Integer and the 32-bit type Long Integer.
        case adSmallInt:
            return "Integer";
        case adInteger:
            return "Long Integer";
        case adBigInt:
            return "Large Number";
        case adNumeric:
            return "Decimal";
        default:
            return "type " + std::to_string(adoType);
    }
}

ColumnPlan planColumn(const ServerColumnDesc& c, const ColumnPlanOptions& o) {
    // This has to come before the type is looked up, since buildTable() leaves typeText empty for
    // such columns.
    if (IsAutoIncrement(c.extra)) {
        return plan(Builder::Counter, adInteger);
    }
    const TMySqlType kind = GetMySqlType(c.typeText);
    const bool isUnsigned = c.typeText.find("unsigned") != std::string::npos;
    const bool wideUnsigned = o.allTypes && isUnsigned;
    ColumnPlan p;
    switch (kind) {
        case TMySqlType::Tinyint:
            // Byte runs from 0 to 255, exactly an unsigned tinyint; a signed one can be negative
            // and needs the 16-bit type.
            p = plan(Builder::Integer, wideUnsigned ? adUnsignedTinyInt : adSmallInt);
            break;
        case TMySqlType::Smallint:
            p = plan(Builder::Integer, wideUnsigned ? adInteger : adSmallInt);
            break;
        case TMySqlType::Year:
            p = plan(Builder::Integer, adSmallInt);
            break;
        case TMySqlType::Mediumint:
            // No unsigned case is needed: the largest unsigned mediumint, 16777215, fits a signed
            // 32-bit column.
            p = plan(Builder::Integer, adInteger);
            break;
        case TMySqlType::Int:
            if (!wideUnsigned) {
                p = plan(Builder::Integer, adInteger);
            } else if (o.engineType >= kEngineAccess2016) {
                p = plan(Builder::Integer, adBigInt);
            } else {
                p = plan(Builder::Decimal, adNumeric);
                // The largest unsigned int, 4294967295, has ten digits.
                p.precision = 10;
            }
            break;
        case TMySqlType::Bigint:
            // Large Number keeps every signed value exactly where the file has it; older files,
            // and unsigned values beyond its range, keep the digits as text.
            if (o.engineType >= kEngineAccess2016 && !isUnsigned) {
                p = plan(Builder::Integer, adBigInt);
            } else {
                p = plan(Builder::Text);
                // Twenty characters hold both extremes: -9223372036854775808 with its sign and
                // 18446744073709551615.
                p.size = 20;
            }
            break;
        case TMySqlType::Float:
            p = plan(Builder::Float, adSingle);
            break;
        case TMySqlType::Double:
            p = plan(Builder::Float, adDouble);
            break;
        case TMySqlType::Decimal: {
            int32_t precision = 0, scale = 0;
            ParseSizeScale(c.typeText, precision, scale);
            if (o.allTypes && !decimalFits(precision, scale, o.engineType)) {
                // Past what Access's numbers hold: the exact digits as text (sign, point).
                p = plan(Builder::Text);
                // decimal(30,10) gets 32 characters: 30 digits, a sign and a point. Without a
                // scale there is no point, so decimal(30) gets 31.
                p.size = precision + (scale > 0 ? 2 : 1);
            } else {
                p = plan(Builder::Decimal, adNumeric);
                p.precision = precision;
                p.scale = scale;
            }
            break;
        }
        case TMySqlType::Datetime:
        case TMySqlType::Date:
        case TMySqlType::Timestamp:
        case TMySqlType::Time:
            p = plan(Builder::Date);
            break;
        case TMySqlType::Char:
        case TMySqlType::Varchar:
            p = plan(Builder::Text);
            p.size = c.declaredSize;
            break;
        case TMySqlType::Tinyblob:
        case TMySqlType::Blob:
        case TMySqlType::Mediumblob:
        case TMySqlType::Longblob:
            p = plan(Builder::Ole);
            break;
        case TMySqlType::Tinytext:
        case TMySqlType::Text:
        case TMySqlType::Mediumtext:
        case TMySqlType::Longtext:
            p = plan(Builder::Memo);
            break;
        case TMySqlType::Enum:
        case TMySqlType::Set: {
            if (!o.allTypes) {
                throw Exception("Data type " + std::string(typeName(kind)) +
                                " is not supported, please alter it to char/varchar type.");
            }
            const std::vector<std::string> values = enumValues(c.typeText);
            // Starts at 1 so that an enum whose only value is the empty text still gets a column
            // of nonzero size.
            size_t longest = 1;
            size_t all = 0;
            for (const std::string& v : values) {
                longest = std::max(longest, characters(v));
                all += characters(v) + 1;
            }
            if (kind == TMySqlType::Set) {
                // Every member at once, separated by commas.
                if (all > 256) {
                    p = plan(Builder::Memo);
                } else {
                    p = plan(Builder::Text);
                    p.size = static_cast<int32_t>(std::max<size_t>(1, all - 1));
                }
                break;
            }
            p = plan(Builder::Text);
            p.size = static_cast<int32_t>(longest);
            // With a list too long for a rule the column is still made, but Access then accepts
            // any text in it.
            if (std::string rule = inRule(values); rule.size() <= kMaxValidationRule) {
                p.validationRule = std::move(rule);
            }
            break;
        }
        case TMySqlType::Unknown:
            if (o.allTypes) {
                if (auto other = planOther(c, o)) {
                    // Returned as it stands, without the server's default being filled in below: a
                    // bit column held as a number already carries its converted default, and the
                    // other plans from planOther() carry none.
                    return *other;
                }
            }
            throw Exception("Unknown data type: " + c.typeText);
    }
    // The default goes on as the server wrote it.
    if (p.defaultText.empty()) {
        p.defaultText = c.defaultText;
    }
    return p;
}

}  // namespace velunder
