/*
 * Converts date/times between calendar fields, OLE day numbers, day-second-tick parts and text.
 * The calendar arithmetic goes through daysFromCivil and its inverse civilFromDays, which count
 * days from 1970-01-01; the epochs 1899-12-30 and 0001-01-01 are offsets applied around them. The
 * two parsers collect digits into a CivilDateTime and leave the calendar check to toOleDate or
 * extendedOf, so the years they accept start at 100 and at 1 respectively. Input they cannot take
 * yields an empty optional, while the formatters use their fields unchecked.
 */
#include "common/OleDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velunder {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's civil calendar method).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day falls at its very end; January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0, and 153 is the length of five months such as March to July. For
    // 30 December the month is 9, (153 * 9 + 2) / 5 = 275, and the day of the year is 304. The
    // unsigned -3 wraps, but the sum comes out right.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years are 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Division truncates toward zero, so negative counts are shifted first to round down;
    // otherwise doe would become negative and wrap.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365. On the last day of an era 146096 - 100 + 4 -
    // 1 = 145999 gives year 399; without the last term it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// -25569: add it to an OLE day to get days since 1970, subtract it to go back.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1..12, as it indexes the table; callers test it earlier in the same condition.
int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// `oleDate` is finite and within 1e8 days of the epoch.
CivilDateTime civilOf(double oleDate) {
    double whole = std::trunc(oleDate);
    // The distance from the whole day is the time of day on both sides of the epoch: -1.25 gives
    // day -1 and 06:00, and -0.25 reads the same as 0.25.
    int64_t micros = std::llround(std::fabs(oleDate - whole) * 86400e6);
    int64_t days = static_cast<int64_t>(whole);
    if (micros >= int64_t{86400} * 1000000) {
        // Rounding reached the next midnight, which is the next calendar day on either side of
        // the epoch: the time of day counts forward from midnight there too.
        micros -= int64_t{86400} * 1000000;
        days += 1;
    }
    CivilDateTime c;
    civilFromDays(days + kEpochDays, c.year, c.month, c.day);
    c.microsecond = static_cast<int>(micros % 1000000);
    int64_t secs = micros / 1000000;
    c.second = static_cast<int>(secs % 60);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.hour = static_cast<int>(secs / 3600);
    return c;
}

}  // namespace

std::optional<double> toOleDate(const CivilDateTime& c) {
    if (c.year < 100 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > daysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
        c.minute > 59 || c.second < 0 || c.second > 59 || c.microsecond < 0 ||
        c.microsecond > 999999) {
        return std::nullopt;
    }
    const int64_t days = daysFromCivil(c.year, c.month, c.day) - kEpochDays;
    const double frac =
        ((c.hour * 60.0 + c.minute) * 60.0 + c.second + c.microsecond / 1e6) / 86400.0;
    // Before the epoch the time is subtracted, because the fraction's size counts forward from
    // midnight: 1899-12-29 06:00 is day -1 and becomes -1.25, not -0.75.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

std::optional<CivilDateTime> fromOleDate(double oleDate) {
    // These limits are wider than the years toOleDate takes, so a result here may still be refused
    // there.
    if (!std::isfinite(oleDate) || oleDate < -700000.0 || oleDate > 3000000.0) {
        return std::nullopt;
    }
    return civilOf(oleDate);
}

std::optional<CivilDateTime> fromAnyOleDate(double oleDate) {
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 1e8) {
        return std::nullopt;
    }
    return civilOf(oleDate);
}

std::string formatDateTime(const CivilDateTime& in) {
    // Rounding is done on the total of seconds, so a carry runs through to the date: 1999-12-31
    // 23:59:59.5 becomes 2000-01-01 00:00:00.
    int64_t secs =
        daysFromCivil(in.year, static_cast<unsigned>(in.month), static_cast<unsigned>(in.day)) *
            86400 +
        in.hour * 3600 + in.minute * 60 + in.second + (in.microsecond >= 500000 ? 1 : 0);
    // Rounds down for times before 1970, which keeps rest in 0..86399: -1 second is day -1 and
    // 23:59:59.
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rest = secs - days * 86400;
    CivilDateTime c;
    civilFromDays(days, c.year, c.month, c.day);
    const int hour = static_cast<int>(rest / 3600);
    const int minute = static_cast<int>(rest / 60 % 60);
    const int second = static_cast<int>(rest % 60);
    // The template below has room for exactly four year digits and no sign.
    if (c.year < 0 || c.year > 9999) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                      hour, minute, second);
        return buf;
    }
    // Written digit by digit: the row copy formats a date for every row, and printf was a
    // noticeable part of its time.
    std::string out = "0000-00-00 00:00:00";
    auto put = [&](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, c.year, 4);
    put(5, c.month, 2);
    put(8, c.day, 2);
    put(11, hour, 2);
    put(14, minute, 2);
    put(17, second, 2);
    return out;
}

// Nothing is range-checked: 86400 seconds would print as 24:00:00 of the same day. Ticks are
// padded to seven digits, so 5 gives ".0000005".
std::string formatExtendedDateTime(int64_t days, uint32_t secondOfDay, uint32_t ticks) {
    CivilDateTime c;
    civilFromDays(days + daysFromCivil(1, 1, 1), c.year, c.month, c.day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02u:%02u:%02u.%07u", c.year, c.month, c.day,
                  secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60, ticks);
    return buf;
}

namespace {

// Digits at `pos`, `len` of them, as a number; nothing when one is not a digit or the text ends.
std::optional<int64_t> digitsAt(std::string_view text, size_t pos, size_t len) {
    // This length test also serves parseExtendedDateTime, which looks at separators only after the
    // digits behind them were found.
    if (pos + len > text.size()) {
        return std::nullopt;
    }
    int64_t v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

}  // namespace

std::optional<ExtendedDateTime> extendedOf(const CivilDateTime& c) {
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > daysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
        c.minute > 59 || c.second < 0 || c.second > 59 || c.microsecond < 0 ||
        c.microsecond > 999999) {
        return std::nullopt;
    }
    ExtendedDateTime e;
    e.days = daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) -
             daysFromCivil(1, 1, 1);
    e.secondOfDay = static_cast<uint32_t>((c.hour * 60 + c.minute) * 60 + c.second);
    // One microsecond is ten 100-nanosecond units.
    e.ticks = static_cast<uint32_t>(c.microsecond) * 10;
    return e;
}

std::optional<ExtendedDateTime> parseExtendedDateTime(std::string_view text) {
    CivilDateTime c;
    size_t timeAt = 0;
    // The date fields keep their defaults, 1899-12-30, when only a time is given.
    if (text.size() >= 3 && text[2] == ':') {
        timeAt = 0;  // a time alone, on day 0 of OLE dates
    } else {
        auto y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
        // The day digits end at position 10, so once d holds a value the separators at 4 and 7
        // exist.
        if (!y || !m || !d || text[4] != '-' || text[7] != '-') {
            return std::nullopt;
        }
        c.year = static_cast<int>(*y);
        c.month = static_cast<int>(*m);
        c.day = static_cast<int>(*d);
        if (text.size() == 10) {
            return extendedOf(c);
        }
        if (text[10] != ' ') {
            return std::nullopt;
        }
        timeAt = 11;
    }
    auto h = digitsAt(text, timeAt, 2), mi = digitsAt(text, timeAt + 3, 2),
         s = digitsAt(text, timeAt + 6, 2);
    if (!h || !mi || !s || text[timeAt + 2] != ':' || text[timeAt + 5] != ':') {
        return std::nullopt;
    }
    c.hour = static_cast<int>(*h);
    c.minute = static_cast<int>(*mi);
    c.second = static_cast<int>(*s);
    uint32_t ticks = 0;
    const size_t fractionAt = timeAt + 8;
    if (text.size() != fractionAt) {
        // A lone trailing dot gives 0 digits and is refused, as is an eighth digit, which could
        // not be kept.
        const size_t digits = text.size() - fractionAt - 1;
        if (text[fractionAt] != '.' || digits < 1 || digits > 7) {
            return std::nullopt;
        }
        auto f = digitsAt(text, fractionAt + 1, digits);
        if (!f) {
            return std::nullopt;
        }
        ticks = static_cast<uint32_t>(*f);
        // Scales the fraction to seven digits: ".5" is read as 5 and becomes 5000000 ticks.
        for (size_t i = digits; i < 7; ++i) {
            ticks *= 10;
        }
    }
    // The ticks go in after the conversion, since CivilDateTime holds microseconds only and would
    // lose the seventh digit.
    auto e = extendedOf(c);
    if (e) {
        e->ticks = ticks;
    }
    return e;
}

std::optional<CivilDateTime> parseDateTime(std::string_view text) {
    auto number = [&](size_t pos, size_t len, int& out) {
        if (pos + len > text.size())
            return false;
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        out = v;
        return true;
    };
    auto timePart = [&](size_t pos, CivilDateTime& c) {
        if (!number(pos, 2, c.hour) || text.size() < pos + 8 || text[pos + 2] != ':' ||
            !number(pos + 3, 2, c.minute) || text[pos + 5] != ':' ||
            !number(pos + 6, 2, c.second)) {
            return false;
        }
        size_t p = pos + 8;
        if (p == text.size())
            return true;
        if (text[p] != '.' || p + 1 == text.size() || text.size() - p - 1 > 6)
            return false;
        int frac = 0, len = static_cast<int>(text.size() - p - 1);
        if (!number(p + 1, static_cast<size_t>(len), frac))
            return false;
        // Scales to microseconds: ".25" is read as 25 and becomes 250000.
        for (int i = len; i < 6; ++i)
            frac *= 10;
        c.microsecond = frac;
        return true;
    };
    CivilDateTime c;
    bool ok;
    if (text.size() >= 8 && text[2] == ':') {
        ok = timePart(0, c);
    } else {
        // The order matters: the length is tested before the separators are read.
        ok = number(0, 4, c.year) && text.size() >= 10 && text[4] == '-' && number(5, 2, c.month) &&
             text[7] == '-' && number(8, 2, c.day) &&
             (text.size() == 10 || (text[10] == ' ' && timePart(11, c)));
    }
    // Called only for its range and calendar checks; the OLE value is dropped.
    if (!ok || !toOleDate(c)) {
        return std::nullopt;
    }
    return c;
}

}  // namespace velunder
