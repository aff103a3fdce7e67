/*
 * Converts the default value of an Access column into the kind and text of a MySQL default. Values
 * that already have a type are converted directly, while text is taken as an Access expression and
 * tried against one form after another: string literal, yes/no word, number, date literal, Now().
 * The first form that fits decides, so the order of the tests is part of the result. Text that
 * fits none is either kept as a plain value or marked as left out, depending on its characters and
 * the column type. The functions hold no state between calls.
 */
#include "to_mysql/AccessDefault.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "adox/DataType.h"
#include "common/AsciiCase.h"
#include "common/OleDate.h"

namespace velunder {

namespace {

using Kind = MySqlDefault::Kind;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// "abc" or 'abc' as one Access string literal (the quote doubled inside); nothing otherwise.
std::optional<std::string> stringLiteral(std::string_view s) {
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (s.size() < 2 || (s.front() != '"' && s.front() != '\'') || s.back() != s.front()) {
        return std::nullopt;
    }
    char q = s.front();
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == q) {
            // The second quote of a pair must lie before the closing quote. "a""b" gives a"b, but
            // in "a"" the pair would use up the closing quote, so that text is rejected.
            if (i + 2 < s.size() && s[i + 1] == q) {
                out += q;
                ++i;
                continue;
            }
            return std::nullopt;  // "a" & "b": more than one literal
        }
        out += s[i];
    }
    return out;
}

// Checks the form only and converts nothing, so the default keeps its digits as written. "-1.5e3",
// ".5" and "5." pass; ".", "1e" and "12 px" do not.
bool isNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i, ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i, ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i, ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    return i == s.size();
}

// Reads up to `max` digits as a number; nothing when there is no digit.
std::optional<int> readInt(std::string_view& s, std::size_t max = 4) {
    std::size_t n = 0;
    int v = 0;
    while (n < s.size() && n < max && std::isdigit(static_cast<unsigned char>(s[n]))) {
        v = v * 10 + (s[n] - '0');
        ++n;
    }
    if (n == 0) {
        return std::nullopt;
    }
    s.remove_prefix(n);
    return v;
}

// Consumes the character only when it matches, so a caller can test for one separator and then
// another.
bool take(std::string_view& s, char c) {
    if (!s.empty() && s.front() == c) {
        s.remove_prefix(1);
        return true;
    }
    return false;
}

// The inside of an Access date literal: m/d/yyyy or yyyy-mm-dd, then optionally h:mm[:ss] with
// AM or PM; or a time alone.
std::optional<std::string> dateLiteral(std::string_view s) {
    s = trim(s);
    CivilDateTime c;
    std::string_view rest = s;
    auto a = readInt(rest);
    if (!a) {
        return std::nullopt;
    }
    bool hasDate = false;
    if (take(rest, '/')) {
        auto d = readInt(rest, 2);
        if (!d || !take(rest, '/')) {
            return std::nullopt;
        }
        // The length difference counts the digits read, which the number alone cannot show: "0099"
        // and "99" are both 99.
        std::size_t before = rest.size();
        auto y = readInt(rest);
        if (!y || before - rest.size() != 4) {
            return std::nullopt;  // two-digit years depend on the reader's settings
        }
        c.month = *a, c.day = *d, c.year = *y;
        hasDate = true;
    } else if (take(rest, '-')) {
        auto m = readInt(rest, 2);
        if (!m || !take(rest, '-')) {
            return std::nullopt;
        }
        auto d = readInt(rest, 2);
        if (!d) {
            return std::nullopt;
        }
        c.year = *a, c.month = *m, c.day = *d;
        hasDate = true;
    } else {
        // The first number was the hour and is already consumed, so reading starts over from the
        // whole text.
        rest = s;  // a time alone
    }
    rest = trim(rest);
    if (!rest.empty()) {
        auto h = readInt(rest, 2);
        if (!h || !take(rest, ':')) {
            return std::nullopt;
        }
        auto mi = readInt(rest, 2);
        if (!mi) {
            return std::nullopt;
        }
        int sec = 0;
        if (take(rest, ':')) {
            auto se = readInt(rest, 2);
            if (!se) {
                return std::nullopt;
            }
            sec = *se;
        }
        std::string ampm = asciiLowerCase(trim(rest));
        int hour = *h;
        if (ampm == "am" || ampm == "pm") {
            if (hour < 1 || hour > 12) {
                return std::nullopt;
            }
            // The remainder turns 12 into 0 before the afternoon offset is added: 12 AM is 0, 12
            // PM is 12 and 2 PM is 14.
            hour = hour % 12 + (ampm == "pm" ? 12 : 0);
        } else if (!ampm.empty()) {
            return std::nullopt;
        }
        c.hour = hour, c.minute = *mi, c.second = sec;
    } else if (!hasDate) {
        return std::nullopt;
    }
    // Only the success of the conversion counts here; the text is built from the fields
    // themselves.
    if (!toOleDate(c)) {
        return std::nullopt;
    }
    return formatDateTime(c);
}

bool isDateType(int t) {
    return t == adox::adDate || t == adox::adDBDate || t == adox::adDBTime ||
           t == adox::adDBTimeStamp;
}

bool isTextType(int t) {
    switch (t) {
        // A column of unknown type counts as text, so a bare word is kept as its default instead
        // of being left out.
        case 0:
        case adox::adChar:
        case adox::adWChar:
        case adox::adVarChar:
        case adox::adVarWChar:
        case adox::adLongVarChar:
        case adox::adLongVarWChar:
            return true;
        default:
            return false;
    }
}

MySqlDefault fromText(const std::string& original, int columnType) {
    std::string_view s = trim(original);
    if (s.empty()) {
        return {};  // an empty default is no default
    }
    bool hadEquals = !s.empty() && s.front() == '=';
    if (hadEquals) {
        s = trim(s.substr(1));
    }
    // Quoted text is tested before the words below, so "Yes" in quotes stays the text Yes while a
    // bare Yes becomes 1.
    if (auto lit = stringLiteral(s)) {
        return {Kind::Value, *lit};
    }
    std::string l = asciiLowerCase(s);
    if (l == "yes" || l == "true" || l == "on") {
        return {Kind::Value, "1"};
    }
    if (l == "no" || l == "false" || l == "off") {
        return {Kind::Value, "0"};
    }
    if (isNumber(s)) {
        return {Kind::Value, std::string(s)};
    }
    if (s.size() >= 2 && s.front() == '#' && s.back() == '#') {
        if (auto d = dateLiteral(s.substr(1, s.size() - 2))) {
            return {Kind::Value, *d};
        }
        // Text between # signs is meant as a date, so one that cannot be read is reported and
        // never stored as text.
        return {Kind::LeftOut, original};
    }
    // Spaces are dropped for the comparison, so "Now ( )" matches too. For a column that is not a
    // date, the parenthesis makes the test below leave it out.
    std::string compact;
    for (char c : l) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            compact += c;
        }
    }
    if (compact == "now()" && isDateType(columnType)) {
        return {Kind::Expression, "CURRENT_TIMESTAMP"};
    }
    // Signs of an expression that none of the forms above could read. An apostrophe counts only at
    // the start, so O'Brien stays a plain value in a text column, while =abc is left out because
    // of its equals sign.
    bool expression = s.find_first_of("()\"#&") != std::string_view::npos ||
                      (!s.empty() && s.front() == '\'') || hadEquals;
    if (expression || !isTextType(columnType)) {
        return {Kind::LeftOut, original};
    }
    return {Kind::Value, original};
}

}  // namespace

MySqlDefault translateAccessDefault(const adox::Variant& value, int columnType) {
    // Empty and null differ: an empty variant gives no default clause, a null one gives DEFAULT
    // NULL.
    if (value.isEmpty()) {
        return {};
    }
    if (value.isNull()) {
        return {Kind::Null, {}};
    }
    // Written as 1 or 0, the same texts that fromText gives for the words yes and no.
    if (value.isBool()) {
        return {Kind::Value, value.get<bool>() ? "1" : "0"};
    }
    if (value.holds<adox::DateValue>()) {
        auto c = fromOleDate(value.get<adox::DateValue>().days);
        if (!c) {
            return {Kind::LeftOut, value.toText()};
        }
        return {Kind::Value, formatDateTime(*c)};
    }
    if (value.isText()) {
        return fromText(value.get<std::string>(), columnType);
    }
    return {Kind::Value, value.toText()};
}

}  // namespace velunder
