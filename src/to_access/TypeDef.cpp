/*
 * Turns the texts that MySQL reports for a column into a type kind, size and scale numbers and
 * yes/no flags. The functions share no state and need no order of calls.
 */
#include "to_access/TypeDef.h"

#include <charconv>
#include <string>

#include "common/Exception.h"

namespace velunder {

TMySqlType GetMySqlType(std::string_view typeText) {
    for (size_t i = 0; i < MySqlTypeNames.size(); ++i) {
        if (typeText.starts_with(MySqlTypeNames[i])) {
            return static_cast<TMySqlType>(i);
        }
    }
    return TMySqlType::Unknown;
}

namespace {

// The text after the first `open`, up to (not including) the first `close` after it; empty when
// either is missing.
std::string_view textBetween(std::string_view text, char open, char close) {
    size_t start = text.find(open);
    if (start == std::string_view::npos) {
        return {};
    }
    ++start;
    size_t end = text.find(close, start);
    if (end == std::string_view::npos) {
        return {};
    }
    return text.substr(start, end - start);
}

// from_chars accepts no leading plus sign, so one is skipped first. The number must use up the
// whole text: "10 " and "1x" raise the error, and so does a value beyond 32 bits.
int32_t toInt(std::string_view text) {
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

}  // namespace

void ParseSizeScale(std::string_view typeText, int32_t& size, int32_t& scale) {
    std::string_view sizeText = textBetween(typeText, '(', ',');
    // "decimal(10,2)" gives size 10 and scale 2. "int(11)" has no comma, so both texts come back
    // empty and both numbers are 0.
    size = sizeText.empty() ? 0 : toInt(sizeText);
    std::string_view scaleText = textBetween(typeText, ',', ')');
    scale = scaleText.empty() ? 0 : toInt(scaleText);
}

bool IsNullable(std::string_view nullText) {
    return nullText == "YES";
}

bool IsAutoIncrement(std::string_view extraText) {
    return extraText == "auto_increment";
}

}  // namespace velunder
