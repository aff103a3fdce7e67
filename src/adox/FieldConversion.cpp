/*
 * Converts values between the loosely typed Variant of the ADO side and the exact types the engine
 * stores. toJetValue picks its rule by the type of the target column; whole-number, currency and
 * decimal columns go through an exact Decimal, so that digits about to be lost are noticed instead
 * of rounded away. A value found not to fit ends in refuse, which throws an AdoError. fromJetValue
 * goes the other way by visiting the stored value. The functions share no state, so the column's
 * limits travel in the FieldTarget.
 */
#include "adox/FieldConversion.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "adox/AdoError.h"
#include "common/OleDate.h"
#include "common/Utf8.h"
#include "jet/api/Values.h"

namespace velunder::adox {

namespace {

using jet::ColumnType;

std::string shown(const Variant& v) {
    // Bytes are shown by their count alone, and text over 80 bytes is cut to 77 plus three dots,
    // so a long memo cannot swamp the message.
    std::string t =
        v.isBytes() ? "<" + std::to_string(v.get<ByteString>().size()) + " bytes>" : v.toText();
    if (t.size() > 80)
        t = t.substr(0, 77) + "...";
    return "\"" + t + "\"";
}

// Being noreturn, it can end a case of toJetValue without a return after it. The table is left out
// of the message when the target names none.
[[noreturn]] void refuse(const Variant& v, const FieldTarget& t, const std::string& why) {
    throw AdoError("Column \"" + t.name + "\"" +
                   (t.table.empty() ? std::string() : " of table \"" + t.table + "\"") + " (" +
                   jet::columnTypeName(t.type) + ") cannot take the value " + shown(v) + ": " +
                   why);
}

template <class F>
std::optional<Decimal> decimalOfFloating(F x) {
    // Infinity and NaN have no decimal form.
    if (!std::isfinite(x))
        return std::nullopt;
    // The shortest text that reads back as the same number is the value the user sees.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    if (r.ec != std::errc())
        return std::nullopt;
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    if (text.find('e') != std::string_view::npos) {
        // Plain to_chars picks the shorter notation, so 100000.0 comes out as 1e+05. The fixed
        // form, 100000, is asked for instead; for extreme doubles it runs to over 300 characters,
        // which the 400 of buf can hold.
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        if (r.ec != std::errc())
            return std::nullopt;
        text = std::string_view(buf, static_cast<size_t>(r.ptr - buf));
    }
    return Decimal::parse(text);
}

struct DecimalOf {
    // True counts as -1, as in Jet, so it fits an Integer column but not a Byte column, whose
    // range starts at 0.
    std::optional<Decimal> operator()(bool b) const { return Decimal::fromInt64(b ? -1 : 0); }
    std::optional<Decimal> operator()(uint8_t x) const { return Decimal::fromInt64(x); }
    std::optional<Decimal> operator()(int16_t x) const { return Decimal::fromInt64(x); }
    std::optional<Decimal> operator()(int32_t x) const { return Decimal::fromInt64(x); }
    std::optional<Decimal> operator()(int64_t x) const { return Decimal::fromInt64(x); }
    std::optional<Decimal> operator()(uint64_t x) const {
        // Filled in directly, because a value above INT64_MAX cannot pass through fromInt64.
        Decimal d;
        d.magnitude = x;
        return d;
    }
    std::optional<Decimal> operator()(float x) const { return decimalOfFloating(x); }
    std::optional<Decimal> operator()(double x) const { return decimalOfFloating(x); }
    std::optional<Decimal> operator()(const CurrencyValue& c) const {
        // The stored integer counts ten-thousandths: 12345 means 1.2345.
        return Decimal::fromInt64(c.scaled, 4);
    }
    std::optional<Decimal> operator()(const Decimal& d) const { return d; }
    std::optional<Decimal> operator()(const std::string& s) const {
        size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
        // Text made of spaces alone is no number, rather than zero.
        if (b == std::string::npos)
            return std::nullopt;
        return Decimal::parse(std::string_view(s).substr(b, e - b + 1));
    }
    std::optional<Decimal> operator()(const Empty&) const { return std::nullopt; }
    std::optional<Decimal> operator()(const NullValue&) const { return std::nullopt; }
    // A date gives no number, so a numeric column refuses it instead of taking its day count.
    std::optional<Decimal> operator()(const DateValue&) const { return std::nullopt; }
    std::optional<Decimal> operator()(const ByteString&) const { return std::nullopt; }
};

// The value as an exact decimal, when it is a number or a text that reads as one.
std::optional<Decimal> asDecimal(const Variant& v) {
    return std::visit(DecimalOf{}, v.storage());
}

int64_t wholeNumber(const Variant& v, const FieldTarget& t, int64_t lo, int64_t hi) {
    auto d = asDecimal(v);
    if (!d)
        refuse(v, t, "it is not a number");
    // Rescaling to no decimals fails when a fraction would be lost: 3.00 becomes 3, but 3.5 is
    // refused. The range is tested afterwards, so the two faults get different messages.
    auto whole = d->rescaled(0);
    if (!whole)
        refuse(v, t, "the column holds whole numbers only");
    auto n = whole->toScaledInt64(0);
    if (!n || *n < lo || *n > hi) {
        refuse(v, t, "it is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return *n;
}

double floating(const Variant& v, const FieldTarget& t) {
    // A floating value is passed on as it is. Through asDecimal, infinity and NaN would be refused
    // as not being numbers.
    if (v.holds<double>())
        return v.get<double>();
    if (v.holds<float>())
        return v.get<float>();
    auto d = asDecimal(v);
    if (!d)
        refuse(v, t, "it is not a number");
    return d->toDouble();
}

// The text of a value and its length in UTF-16 units.
std::pair<std::string, long> text(const Variant& v, const FieldTarget& t) {
    if (v.isBytes()) {
        std::string s(v.get<ByteString>().begin(), v.get<ByteString>().end());
        const long units = utf16Length(s);
        if (units < 0)
            refuse(v, t, "the bytes are not UTF-8 text");
        return {std::move(s), units};
    }
    std::string s = v.toText();
    const long units = utf16Length(s);
    if (units < 0)
        refuse(v, t, "the text is not valid UTF-8");
    return {std::move(s), units};
}

}  // namespace

long utf16Length(const std::string& s) {
    long units = 0;
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {  // plain ASCII, the common case
            ++i;
            ++units;
            continue;
        }
        char32_t cp;
        // decodeUtf8 moves i past the character, so the loop needs no step of its own here. A
        // surrogate encoded by itself is not valid UTF-8 and fails the whole text.
        if (decodeUtf8(s, i, cp) != Utf8Fault::None || isSurrogate(cp))
            return -1;
        // Characters from U+10000 up take a surrogate pair, so U+1F600 counts as 2.
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

jet::Value toJetValue(const Variant& v, const FieldTarget& t) {
    // Empty and null are settled before the switch, so the cases below deal with actual values
    // only. Both are stored as null.
    if (v.isEmpty() || v.isNull()) {
        if (t.type == ColumnType::Boolean) {
            refuse(v, t, "a Yes/No column cannot be empty");
        }
        return jet::Null{};
    }
    switch (t.type) {
        case ColumnType::Boolean:
            // toBool knows nothing of the column, so its error is replaced by one that names it.
            try {
                return v.toBool();
            } catch (const AdoError&) {
                refuse(v, t, "it is not a Yes/No value");
            }
        case ColumnType::Byte:
            return static_cast<uint8_t>(wholeNumber(v, t, 0, 255));
        case ColumnType::Integer:
            return static_cast<int16_t>(wholeNumber(v, t, INT16_MIN, INT16_MAX));
        case ColumnType::Long:
            return static_cast<int32_t>(wholeNumber(v, t, INT32_MIN, INT32_MAX));
        case ColumnType::Currency: {
            auto d = asDecimal(v);
            if (!d)
                refuse(v, t, "it is not a number");
            // Currency is kept as ten-thousandths: 12.5 becomes 125000, while 0.00001 is refused.
            // When this conversion fails, rescaling alone tells whether the decimals or the range
            // were to blame.
            auto scaled = d->toScaledInt64(4);
            if (!scaled) {
                refuse(v, t,
                       d->rescaled(4) ? "it is outside the currency range"
                                      : "currency holds at most 4 decimals");
            }
            return jet::Currency{*scaled};
        }
        case ColumnType::Single: {
            double x = floating(v, t);
            // Tested while still a double, because casting a finite value beyond the range of
            // float is undefined. Infinity and NaN are let through.
            if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) {
                refuse(v, t, "it is outside the range of a single");
            }
            return static_cast<float>(x);
        }
        case ColumnType::Double:
            return floating(v, t);
        case ColumnType::DateTime: {
            if (v.holds<DateValue>())
                return jet::DateTime{v.get<DateValue>().days};
            if (v.isText()) {
                if (auto c = parseDateTime(v.get<std::string>())) {
                    return jet::DateTime{*toOleDate(*c)};
                }
                refuse(v, t, "it is not a date/time");
            }
            // Without this test a bool would pass through floating as the day count 1 or 0 turned
            // to -1 or 0.
            if (v.isBytes() || v.isBool())
                refuse(v, t, "it is not a date/time");
            // A plain number is taken as a day count.
            return jet::DateTime{floating(v, t)};
        }
        case ColumnType::Text:
        case ColumnType::Memo: {
            auto [s, units] = text(v, t);
            // Both sides count UTF-16 units, not bytes; a memo has no limit here.
            if (t.type == ColumnType::Text && units > t.length) {
                refuse(
                    v, t,
                    "it is longer than the column's " + std::to_string(t.length) + " characters");
            }
            return jet::Value(std::move(s));
        }
        case ColumnType::Binary:
        case ColumnType::Ole: {
            ByteString b = v.isBytes() ? v.get<ByteString>() : ByteString();
            if (!v.isBytes()) {
                // Anything other than bytes is stored as the bytes of its text, so the number 12
                // takes two bytes.
                std::string s = v.toText();
                b.assign(s.begin(), s.end());
            }
            if (t.type == ColumnType::Binary && static_cast<long>(b.size()) > t.length) {
                refuse(v, t,
                       "it is longer than the column's " + std::to_string(t.length) + " bytes");
            }
            return b;
        }
        case ColumnType::Guid: {
            jet::Guid g;
            // Exactly 16 bytes are taken as the ID itself, in the order given. Bytes of another
            // length go on to the text parser like other values.
            if (v.isBytes() && v.get<ByteString>().size() == 16) {
                std::copy(v.get<ByteString>().begin(), v.get<ByteString>().end(), g.bytes.begin());
                return g;
            }
            if (auto parsed = jet::parseGuid(v.toText()))
                return *parsed;
            refuse(v, t, "it is not a replication ID");
        }
        case ColumnType::Numeric: {
            auto d = asDecimal(v);
            if (!d)
                refuse(v, t, "it is not a number");
            auto r = d->rescaled(static_cast<uint8_t>(t.scale));
            if (!r) {
                refuse(v, t, "the column keeps " + std::to_string(t.scale) + " decimals");
            }
            // Digits are counted after scaling. With precision 5 and scale 2, 1234.5 becomes
            // 1234.50, which has six digits and is refused.
            if (r->digits() > t.precision) {
                refuse(v, t,
                       "it has more than the column's " + std::to_string(t.precision) + " digits");
            }
            return jet::storedDecimal(*r);
        }
        case ColumnType::BigInt:
            return static_cast<int64_t>(wholeNumber(v, t, INT64_MIN, INT64_MAX));
        case ColumnType::DateTimeExt: {
            // Only text and dates can fill this. A number has no branch below, so it leaves the
            // optional empty and is refused, unlike in a plain date/time column.
            std::optional<ExtendedDateTime> e;
            if (v.isText()) {
                e = parseExtendedDateTime(v.get<std::string>());
            } else if (v.holds<DateValue>()) {
                if (auto c = fromOleDate(v.get<DateValue>().days)) {
                    e = extendedOf(*c);
                }
            }
            if (!e) {
                refuse(v, t, "it is not a date/time of the years 1 to 9999");
            }
            return jet::DateTimeExt{e->days, e->secondOfDay, e->ticks, 7};
        }
        case ColumnType::Complex:
            break;  // the files written here hold no attachment or multi-value columns
    }
    // Reached when a case breaks out of the switch, as Complex does.
    refuse(v, t, "the column type is not supported");
}

Variant fromJetValue(const jet::Value& value) {
    struct Visitor {
        Variant operator()(const jet::Null&) const { return Variant::null(); }
        Variant operator()(bool b) const { return b; }
        Variant operator()(uint8_t x) const { return x; }
        Variant operator()(int16_t x) const { return x; }
        Variant operator()(int32_t x) const { return x; }
        Variant operator()(const jet::Currency& c) const { return CurrencyValue{c.scaled}; }
        Variant operator()(float x) const { return x; }
        Variant operator()(double x) const { return x; }
        Variant operator()(const jet::DateTime& d) const { return DateValue{d.days}; }
        Variant operator()(const std::string& s) const { return s; }
        Variant operator()(const jet::Bytes& b) const { return ByteString(b); }
        Variant operator()(const jet::Guid& g) const { return jet::guidText(g); }
        Variant operator()(const jet::StoredDecimal& d) const { return jet::exactDecimal(d); }
        Variant operator()(int64_t x) const { return x; }
        Variant operator()(const jet::DateTimeExt& d) const {
            // Leaves as text, which toJetValue parses again for this column type. A day count in a
            // double is too coarse to keep 100-nanosecond ticks.
            return formatExtendedDateTime(d.days, d.seconds, d.ticks);
        }
        // The id the row's values are linked by (the values are read apart, ChildTables.h).
        Variant operator()(const jet::ComplexId& c) const { return c.id; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace velunder::adox
