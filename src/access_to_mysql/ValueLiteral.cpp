/*
 * Writes one Access value as the text of a MySQL literal at the end of a statement buffer. The
 * branch is chosen at compile time from the type the variant holds, so each stored type has one
 * spelling here. Numbers and NULL go in bare, while dates, text and bytes get their quotes in this
 * code. Values MySQL cannot take raise EConvertError before anything of them reaches the buffer.
 */
#include "access_to_mysql/ValueLiteral.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "common/Exception.h"
#include "common/OleDate.h"
#include "mysql/Connection.h"

namespace velunder {

namespace {

template <class T>
void appendInteger(std::string& out, T v) {
    // A 64-bit integer needs at most 20 characters, sign included, so the conversion cannot run
    // out of room and its error code is not checked.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendHex(std::string& out, const adox::ByteString& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "X'";
    // Grows the string once and then fills it in place, two digits per byte: 0x4F becomes "4F". No
    // bytes at all give X''.
    std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    for (std::uint8_t b : bytes) {
        out[at++] = kDigits[b >> 4];
        out[at++] = kDigits[b & 15];
    }
    out += '\'';
}

}  // namespace

void appendValueLiteral(std::string& out, const adox::Variant& value, mysql::Connection& c) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, adox::Empty> || std::is_same_v<T, adox::NullValue>) {
                out += "NULL";
            } else if constexpr (std::is_same_v<T, bool>) {
                // Must come before the integral branch, because bool counts as an integral type
                // too.
                out += v ? '1' : '0';
            } else if constexpr (std::is_integral_v<T>) {
                appendInteger(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                if (!std::isfinite(v)) {
                    throw EConvertError("The value " + value.toText() +
                                        " is not a number MySQL can store");
                }
                out += value.toText();
            } else if constexpr (std::is_same_v<T, adox::CurrencyValue>) {
                // The scaled integer goes through Decimal with four places, so 12345 comes out as
                // 1.2345 without any binary rounding.
                out += Decimal::fromInt64(v.scaled, 4).toString();
            } else if constexpr (std::is_same_v<T, Decimal>) {
                out += v.toString();
            } else if constexpr (std::is_same_v<T, adox::DateValue>) {
                auto civil = fromOleDate(v.days);
                if (!civil) {
                    throw EConvertError("The date/time value " + std::to_string(v.days) +
                                        " lies outside the calendar");
                }
                out += '\'';
                out += formatDateTime(*civil);
                out += '\'';
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += '\'';
                c.appendEscaped(out, v);
                out += '\'';
            } else {
                // A type newly added to the variant stops the build here instead of being written
                // as bytes.
                static_assert(std::is_same_v<T, adox::ByteString>);
                appendHex(out, v);
            }
        },
        value.storage());
}

}  // namespace velunder
