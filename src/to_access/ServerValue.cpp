#include "to_access/ServerValue.h"

#include <mysql.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "common/OleDate.h"

namespace velunder {

using adox::Variant;
using jet::ColumnType;

namespace {

// What each server column type is, said once for both ways a value goes: its text is a whole
// number (signed or not), a floating-point number, an exact decimal, a date or time (with or
// without digits of a second), or else text or bytes.
enum class ServerKind { Signed, Unsigned, Float, Double, Decimal, Date, DateWithFraction, Other };

ServerKind serverKind(const mysql::FieldDef& def) {
    switch (def.typeCode) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            return (def.flags & UNSIGNED_FLAG) ? ServerKind::Unsigned : ServerKind::Signed;
        case MYSQL_TYPE_FLOAT:
            return ServerKind::Float;
        case MYSQL_TYPE_DOUBLE:
            return ServerKind::Double;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return ServerKind::Decimal;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            // Digits of a second go on as the server's text: a Date/Time Extended column keeps
            // them exactly, which a double would not.
            return def.decimals > 0 && def.decimals <= 6 ? ServerKind::DateWithFraction
                                                         : ServerKind::Date;
        default:
            return ServerKind::Other;
    }
}

template <class T>
std::optional<T> parsed(std::string_view text) {
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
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
        case ColumnType::Single:
            return floatingInto(d.toDouble(), t);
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

jet::Value extendedValue(const ExtendedDateTime& e) {
    return jet::DateTimeExt{e.days, e.secondOfDay, e.ticks, 7};
}

// A date the server gave without digits of a second, as an OLE date, into a date column.
std::optional<jet::Value> dateInto(double ole, const adox::FieldTarget& t) {
    if (t.type == ColumnType::DateTime)
        return jet::Value(jet::DateTime{ole});
    if (t.type == ColumnType::DateTimeExt) {
        if (auto c = fromOleDate(ole))
            if (auto e = extendedOf(*c))
                return extendedValue(*e);
    }
    return std::nullopt;
}

// A date with digits of a second, as the server's text, into a date column: Date/Time
// Extended keeps every digit, Date/Time what a double holds.
std::optional<jet::Value> fractionDateInto(std::string_view raw, const adox::FieldTarget& t) {
    if (t.type == ColumnType::DateTimeExt) {
        if (auto e = parseExtendedDateTime(raw))
            return extendedValue(*e);
    } else if (t.type == ColumnType::DateTime) {
        if (auto c = parseDateTime(raw))
            if (auto ole = toOleDate(*c))
                return jet::Value(jet::DateTime{*ole});
    }
    return std::nullopt;
}

bool isText(ColumnType t) {
    return t == ColumnType::Text || t == ColumnType::Memo;
}

}  // namespace

ServerCell serverCell(const mysql::Field& field, const adox::FieldTarget* t) {
    if (field.isNull()) {
        // A Yes/No column refuses an empty value by name.
        if (t != nullptr && t->type != ColumnType::Boolean)
            return jet::Value(jet::Null{});
        return Variant::null();
    }
    const mysql::FieldDef& def = field.def();
    std::string_view raw = field.bytes();
    // Each kind: the engine's value where the column takes it straight, else the variant. Text a
    // number or date column's value does not read as stays text, which the field conversion names.
    switch (serverKind(def)) {
        case ServerKind::Signed:
            if (auto x = parsed<int64_t>(raw)) {
                if (t != nullptr)
                    if (auto v = exactInto(Decimal::fromInt64(*x), *t))
                        return std::move(*v);
                return Variant(*x);
            }
            return Variant(std::string(raw));
        case ServerKind::Unsigned:
            if (auto x = parsed<uint64_t>(raw)) {
                if (t != nullptr) {
                    Decimal d;
                    d.magnitude = *x;
                    if (auto v = exactInto(d, *t))
                        return std::move(*v);
                }
                return Variant(*x);
            }
            return Variant(std::string(raw));
        case ServerKind::Float:
            if (auto x = parsed<float>(raw)) {
                if (t != nullptr)
                    if (auto v = floatingInto(*x, *t))
                        return std::move(*v);
                return Variant(*x);
            }
            return Variant(std::string(raw));
        case ServerKind::Double:
            if (auto x = parsed<double>(raw)) {
                if (t != nullptr)
                    if (auto v = floatingInto(*x, *t))
                        return std::move(*v);
                return Variant(*x);
            }
            return Variant(std::string(raw));
        case ServerKind::Decimal:
            if (auto d = Decimal::parse(raw)) {
                if (t != nullptr)
                    if (auto v = exactInto(*d, *t))
                        return std::move(*v);
                return Variant(*d);
            }
            return Variant(std::string(raw));
        case ServerKind::DateWithFraction:
            if (t != nullptr)
                if (auto v = fractionDateInto(raw, *t))
                    return std::move(*v);
            return Variant(std::string(raw));
        case ServerKind::Date:
            // A zero date or a time beyond one day stays text, which a date column then refuses
            // by name.
            if (auto c = parseDateTime(raw)) {
                if (auto ole = toOleDate(*c)) {
                    if (t != nullptr)
                        if (auto v = dateInto(*ole, *t))
                            return std::move(*v);
                    return Variant(adox::DateValue{*ole});
                }
            }
            return Variant(std::string(raw));
        case ServerKind::Other:
            break;
    }
    if (t != nullptr) {
        if (isText(t->type)) {
            if (auto v = textInto(raw, *t))
                return std::move(*v);
        } else if (def.binary && (t->type == ColumnType::Binary || t->type == ColumnType::Ole)) {
            if (t->type != ColumnType::Binary || static_cast<long>(raw.size()) <= t->length)
                return jet::Value(jet::Bytes(raw.begin(), raw.end()));
        }
    }
    if (def.binary) {
        return Variant(adox::ByteString(raw.begin(), raw.end()));
    }
    return Variant(std::string(raw));
}

Variant serverValue(const mysql::Field& field) {
    return std::get<Variant>(serverCell(field, nullptr));
}

std::optional<jet::Value> serverJetValue(const mysql::Field& field, const adox::FieldTarget& t) {
    ServerCell cell = serverCell(field, &t);
    if (auto* v = std::get_if<jet::Value>(&cell))
        return std::move(*v);
    return std::nullopt;
}

}  // namespace velunder
