#include "to_access/ServerValue.h"

#include <mysql.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "common/OleDate.h"

namespace velunder {

using adox::Variant;
using jet::ColumnType;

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

namespace {

template <class T>
std::optional<T> parsed(std::string_view text) {
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// An exact number into a number or Yes/No column, as the field conversion takes it.
std::optional<jet::Value> exactInto(const Decimal& d, const adox::FieldTarget& t) {
    auto whole = [&](int64_t lo, int64_t hi) -> std::optional<int64_t> {
        auto w = d.rescaled(0);
        auto n = w ? w->toScaledInt64(0) : std::nullopt;
        if (!n || *n < lo || *n > hi) {
            return std::nullopt;
        }
        return n;
    };
    switch (t.type) {
        case ColumnType::Boolean:
            return jet::Value(!d.isZero());
        case ColumnType::Byte:
            if (auto n = whole(0, 255))
                return jet::Value(static_cast<uint8_t>(*n));
            return std::nullopt;
        case ColumnType::Integer:
            if (auto n = whole(INT16_MIN, INT16_MAX))
                return jet::Value(static_cast<int16_t>(*n));
            return std::nullopt;
        case ColumnType::Long:
            if (auto n = whole(INT32_MIN, INT32_MAX))
                return jet::Value(static_cast<int32_t>(*n));
            return std::nullopt;
        case ColumnType::BigInt:
            if (auto n = whole(INT64_MIN, INT64_MAX))
                return jet::Value(*n);
            return std::nullopt;
        case ColumnType::Currency:
            if (auto scaled = d.toScaledInt64(4))
                return jet::Value(jet::Currency{*scaled});
            return std::nullopt;
        case ColumnType::Numeric: {
            auto r = d.rescaled(static_cast<uint8_t>(t.scale));
            if (!r || r->digits() > t.precision)
                return std::nullopt;
            return jet::Value(jet::storedDecimal(*r));
        }
        case ColumnType::Double:
            return jet::Value(d.toDouble());
        default:
            return std::nullopt;
    }
}

// A floating-point number into a floating-point or Yes/No column.
std::optional<jet::Value> floatingInto(double x, const adox::FieldTarget& t) {
    switch (t.type) {
        case ColumnType::Boolean:
            return jet::Value(x != 0);
        case ColumnType::Double:
            return jet::Value(x);
        case ColumnType::Single:
            if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
                return std::nullopt;
            return jet::Value(static_cast<float>(x));
        default:
            return std::nullopt;
    }
}

// Text, or bytes taken as text, into a text column: UTF-8 that fits.
std::optional<jet::Value> textInto(std::string_view raw, const adox::FieldTarget& t) {
    std::string text(raw);
    const long units = adox::utf16Length(text);
    if (units < 0 || (t.type == ColumnType::Text && units > t.length))
        return std::nullopt;
    return jet::Value(std::move(text));
}

bool isText(ColumnType t) {
    return t == ColumnType::Text || t == ColumnType::Memo;
}

}  // namespace

std::optional<jet::Value> serverJetValue(const mysql::Field& field, const adox::FieldTarget& t) {
    if (field.isNull()) {
        // A Yes/No column refuses an empty value by name.
        return t.type == ColumnType::Boolean ? std::nullopt
                                             : std::optional<jet::Value>(jet::Null{});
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
            if (def.flags & UNSIGNED_FLAG) {
                auto x = parsed<uint64_t>(raw);
                if (!x)
                    return std::nullopt;
                Decimal d;
                d.magnitude = *x;
                return exactInto(d, t);
            } else {
                auto x = parsed<int64_t>(raw);
                return x ? exactInto(Decimal::fromInt64(*x), t) : std::nullopt;
            }
        case MYSQL_TYPE_FLOAT:
            if (auto x = parsed<float>(raw))
                return floatingInto(*x, t);
            return std::nullopt;
        case MYSQL_TYPE_DOUBLE:
            if (auto x = parsed<double>(raw))
                return floatingInto(*x, t);
            return std::nullopt;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            if (auto d = Decimal::parse(raw))
                return exactInto(*d, t);
            return std::nullopt;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            if (t.type != ColumnType::DateTime || (def.decimals > 0 && def.decimals <= 6))
                return std::nullopt;
            if (auto c = parseDateTime(raw)) {
                if (auto ole = toOleDate(*c))
                    return jet::Value(jet::DateTime{*ole});
            }
            return std::nullopt;
        default:
            break;
    }
    if (isText(t.type))
        return textInto(raw, t);
    if (def.binary && (t.type == ColumnType::Binary || t.type == ColumnType::Ole)) {
        if (t.type == ColumnType::Binary && static_cast<long>(raw.size()) > t.length)
            return std::nullopt;
        return jet::Value(jet::Bytes(raw.begin(), raw.end()));
    }
    return std::nullopt;
}

}  // namespace velunder
