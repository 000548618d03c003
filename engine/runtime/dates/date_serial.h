// Date serials: days since 30 December 1899 in the proleptic Gregorian calendar, the time of day as the fraction.
// Before that day the fraction still counts forward: -1.25 is 29 December 1899 at 06:00.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::runtime {

inline constexpr int kFirstDateSerial = -657434;  ///< 1 January 100
inline constexpr int kLastDateSerial = 2958465;   ///< 31 December 9999
inline constexpr int kSecondsPerDay = 86400;

/// A date and a time of day. The defaults are serial 0.
struct DateFields {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool hasDate() const { return year != 1899 || month != 12 || day != 30; }
    bool hasTime() const { return hour != 0 || minute != 0 || second != 0; }
};

struct DissectedDate : DateFields {
    int weekday = 0;    ///< 1 is Sunday
    int dayOfYear = 0;  ///< from 1
    int week = 0;       ///< weeks start on Sunday, and week 1 holds 1 January
};

/// The serial of the fields, or nothing when one is out of range. A year below 100 lies in the 1900s; a negative day
/// counts back into the months before.
std::optional<double> BuildDate(DateFields fields);

/// The fields of a serial, rounded to the second. Dates outside the years 100 to 9999 give the nearest one inside.
DissectedDate DissectDate(double serial);

/// The local date and time of a moment given in seconds since 1970 UTC.
DateFields LocalDateAndTime(int64_t seconds);

/// The local date and time now.
DateFields LocalDateAndTime();

}  // namespace kx::runtime
