/*
 * Converts between calendar fields and date serials, and reads the local clock into the same
 * fields. BuildDate checks and packs the fields, and DissectDate rounds and unpacks a serial. Both
 * measure from kSerialZero and treat days before it alike, so a change to one needs the matching
 * change in the other. The two entry points at the end wrap them for callers that pass 16-bit
 * integers and pointers.
 */
#include "engine/runtime/dates/date_serial.h"

#include <kx/dates.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "engine/core/exports/entries.h"
#include "platform/process/clock.h"

namespace kx::runtime {
namespace {

namespace chrono = std::chrono;

constexpr chrono::sys_days kSerialZero = chrono::year{1899} / chrono::December / 30;

bool IsWithin(int value, int first, int last) {
    return value >= first && value <= last;
}

int WeekdayOf(chrono::sys_days day) {
    return static_cast<int>(chrono::weekday{day}.c_encoding()) + 1;
}

}  // namespace

std::optional<double> BuildDate(DateFields fields) {
    // This also catches negative years; dateSerial refuses those before using the result.
    if (fields.year < 100) fields.year += 1900;
    if (!IsWithin(fields.hour, 0, 23) || !IsWithin(fields.minute, 0, 59) || !IsWithin(fields.second, 0, 59) ||
        !IsWithin(fields.month, 1, 12)) {
        return std::nullopt;
    }
    // The month must have passed the range test by now, since it is used to look up the month's
    // length.
    const chrono::year_month month = chrono::year{fields.year} / fields.month;
    const auto monthLength = static_cast<unsigned>((month / chrono::last).day());
    if (fields.day == 0 || fields.day > static_cast<int>(monthLength)) return std::nullopt;

    // Counting from the first of the month lets a negative day run backward. Day -1 of March 1995
    // is 1 March less two days, 27 February.
    const auto days = static_cast<double>((chrono::sys_days{month / 1} - kSerialZero).count() + fields.day - 1);
    const double time = static_cast<double>((fields.hour * 60 + fields.minute) * 60 + fields.second) / kSecondsPerDay;
    // Before serial zero the time is subtracted, so day -1 at 06:00 is -1.25. Adding it would give
    // -0.75, which DissectDate reads as 18:00 on day 0.
    return days < 0 ? days - time : days + time;
}

DissectedDate DissectDate(double serial) {
    double wholeDays = 0;
    // A NaN skips modf, so wholeDays stays 0 and no NaN reaches the integer conversions below.
    const double fraction = std::isnan(serial) ? 0 : std::fabs(std::modf(serial, &wholeDays));
    // Fractions such as 54245 / 86400 for 15:04:05 are not exact in binary. Without the 0.5 a
    // value slightly too small would lose a second.
    int seconds = static_cast<int>(fraction * kSecondsPerDay + 0.5);
    if (seconds == kSecondsPerDay) {
        // The last day there is has no midnight to round up to.
        seconds = wholeDays >= kLastDateSerial ? kSecondsPerDay - 1 : 0;
        ++wholeDays;
    }

    // Clamping comes before the cast because converting a double outside the range of int is
    // undefined.
    const chrono::sys_days day =
        kSerialZero + chrono::days{static_cast<int>(std::clamp<double>(wholeDays, kFirstDateSerial, kLastDateSerial))};
    const chrono::year_month_day calendar{day};
    const chrono::sys_days newYear = calendar.year() / chrono::January / 1;

    DissectedDate date;
    date.year = static_cast<int>(calendar.year());
    date.month = static_cast<int>(static_cast<unsigned>(calendar.month()));
    date.day = static_cast<int>(static_cast<unsigned>(calendar.day()));
    date.hour = seconds / 3600;
    date.minute = seconds / 60 % 60;
    date.second = seconds % 60;
    date.weekday = WeekdayOf(day);
    date.dayOfYear = static_cast<int>((day - newYear).count()) + 1;
    // A weekday smaller than that of 1 January means one more Sunday has passed than the full
    // sevens show. 1996 began on a Monday, so Sunday 7 January gives 6 / 7 + 2, week 2, while
    // Saturday 6 January is still in week 1.
    date.week = (date.dayOfYear - 1) / 7 + (date.weekday < WeekdayOf(newYear) ? 2 : 1);
    return date;
}

DateFields LocalDateAndTime(int64_t seconds) {
    const std::time_t moment = seconds;
    std::tm local{};
    localtime_r(&moment, &local);
    // tm_sec can be 60 in a leap second, which BuildDate would refuse.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

DateFields LocalDateAndTime() {
    return LocalDateAndTime(platform::CurrentClock().wallMicroseconds() / std::micro::den);
}

}  // namespace kx::runtime

int16_t kx::host::entries::MOXBUILDDATE(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                                        int16_t second, double* serial) {
    const auto built = kx::runtime::BuildDate({year, month, day, hour, minute, second});
    // On failure the caller's serial is left untouched and the result is 1.
    if (built && serial) *serial = *built;
    return built ? 0 : 1;
}

void kx::host::entries::MOXDISSECTDATE(double serial, int16_t* year, int16_t* month, int16_t* day, int16_t* weekday,
                                       int16_t* dayOfYear, int16_t* week, int16_t* hour, int16_t* minute,
                                       int16_t* second) {
    const kx::runtime::DissectedDate date = kx::runtime::DissectDate(serial);
    const std::pair<int16_t*, int> fields[] = {
        {year, date.year},       {month, date.month},         {day, date.day},
        {weekday, date.weekday}, {dayOfYear, date.dayOfYear}, {week, date.week},
        {hour, date.hour},       {minute, date.minute},       {second, date.second}};
    for (const auto& [target, value] : fields) {
        // Callers may pass null for fields they do not want.
        if (target) *target = static_cast<int16_t>(value);
    }
}
