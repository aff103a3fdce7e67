#pragma once

// Date/time as OLE automation and Jet store it: a double counting days since 1899-12-30, whose
// fraction is the time of day. For days before the epoch the fraction still counts forward from
// midnight: -1.25 is 1899-12-29 06:00.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velunder {

struct CivilDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
};

// The OLE date of a civil date/time; nothing when a field is out of its range or the year is
// outside 100..9999.
std::optional<double> toOleDate(const CivilDateTime& c);

// The civil date/time of an OLE date, rounded to the nearest microsecond; nothing for NaN,
// infinities and values far outside the years 100..9999.
std::optional<CivilDateTime> fromOleDate(double oleDate);

// The same for any OLE date within 1e8 days of the epoch, to show what a file holds however far
// outside the calendar it lies (years before 1 come out as 0 and below); nothing for NaN,
// infinities and values beyond that.
std::optional<CivilDateTime> fromAnyOleDate(double oleDate);

// "YYYY-MM-DD HH:MM:SS", the seconds rounded to the nearest whole second: the text every layer
// shows and writes a date/time in (the export, MySQL literals, variants, verify).
std::string formatDateTime(const CivilDateTime& c);

// The Date/Time Extended form, "YYYY-MM-DD HH:MM:SS.fffffff": `days` counted from 0001-01-01
// (day 0, proleptic Gregorian), the second of that day (0..86399) and its 100-nanosecond units
// (0..9,999,999), all seven fraction digits kept.
std::string formatExtendedDateTime(int64_t days, uint32_t secondOfDay, uint32_t ticks);

// A Date/Time Extended value in those three parts.
struct ExtendedDateTime {
    int64_t days = 0;          // from 0001-01-01
    uint32_t secondOfDay = 0;  // 0..86399
    uint32_t ticks = 0;        // 100-nanosecond units, 0..9,999,999
    bool operator==(const ExtendedDateTime&) const = default;
};

// Reads "YYYY-MM-DD HH:MM:SS[.f]" with up to seven fraction digits, "YYYY-MM-DD" or
// "HH:MM:SS[.f]" (a time alone lies on 1899-12-30, as in Date/Time columns), years 0001 to 9999.
// Nothing for any other text or an impossible date; never rounds.
std::optional<ExtendedDateTime> parseExtendedDateTime(std::string_view text);

// The Date/Time Extended value of a civil date/time (years 1..9999), exact to the microsecond.
std::optional<ExtendedDateTime> extendedOf(const CivilDateTime& c);

// Reads "YYYY-MM-DD HH:MM:SS[.ffffff]", "YYYY-MM-DD" or "HH:MM:SS[.ffffff]" (a time alone lies on
// 1899-12-30, day 0). Nothing for any other text or an impossible date such as 2001-02-30 or a
// zero date.
std::optional<CivilDateTime> parseDateTime(std::string_view text);

}  // namespace velunder
