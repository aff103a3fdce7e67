#include "to_access/ServerValue.h"

#include <mysql.h>

#include <charconv>

#include "common/OleDate.h"

namespace velunder {

using adox::Variant;

namespace {

template <class T>
Variant number(std::string_view text) {
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return Variant(std::string(text));  // the field conversion names what it cannot read
    }
    return Variant(v);
}

// Dates and times as the server writes them; a zero date or a time beyond one day stays text,
// which a date column then refuses by name.
Variant dateTime(std::string_view text) {
    if (auto c = parseDateTime(text)) {
        if (auto ole = toOleDate(*c))
            return Variant(adox::DateValue{*ole});
    }
    return Variant(std::string(text));
}

}  // namespace

Variant serverValue(const mysql::Field& field) {
    if (field.isNull()) {
        return Variant::null();
    }
    const mysql::FieldDef& def = field.def();
    std::string_view raw = field.bytes();
    switch (def.typeCode) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            return (def.flags & UNSIGNED_FLAG) ? number<uint64_t>(raw) : number<int64_t>(raw);
        case MYSQL_TYPE_FLOAT:
            return number<float>(raw);
        case MYSQL_TYPE_DOUBLE:
            return number<double>(raw);
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            if (auto d = Decimal::parse(raw))
                return Variant(*d);
            return Variant(std::string(raw));
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            // Digits of a second go on as the server's text: a Date/Time Extended column keeps
            // them exactly, which a double would not.
            if (def.decimals > 0 && def.decimals <= 6) {
                return Variant(std::string(raw));
            }
            return dateTime(raw);
        default:
            break;
    }
    if (def.binary) {
        return Variant(adox::ByteString(raw.begin(), raw.end()));
    }
    return Variant(std::string(raw));
}

}  // namespace velunder
