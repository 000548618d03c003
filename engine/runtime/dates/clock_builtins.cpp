/*
 * Reads and sets the system clock for a script's date and time builtins. Readings become date
 * serials, text or seconds since midnight. Settings arrive as text of a fixed shape or as a
 * Variant, are broken into fields, and meet in SetClock, which joins the new half with the current
 * other half and raises if the moment cannot be set.
 */
#include "engine/runtime/dates/clock_builtins.h"

#include <ctime>
#include <ratio>

#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/date_serial.h"
#include "engine/runtime/format/date_mask.h"
#include "engine/runtime/text/scanning.h"
#include "platform/process/clock.h"

namespace kx::runtime {
namespace {

constexpr int64_t kMicrosecondsPerSecond = std::micro::den;

PlainVariant DateVariant(const DateFields& fields) {
    return PlainVariant::ofDate(BuildDate(fields).value_or(0));
}

/// Whether `text` has a digit wherever `shape` has a "0", and one of `separators` elsewhere.
bool HasShape(std::string_view text, std::string_view shape, std::string_view separators) {
    // Lengths must match too, so "1-2-80" does not fit "00-00-00"; separators may be mixed, as in
    // "01-02/80".
    return std::equal(text.begin(), text.end(), shape.begin(), shape.end(), [separators](char c, char wanted) {
        return wanted == '0' ? IsDigit(c) : separators.find(c) != separators.npos;
    });
}

/// The digits at `offset`; 0 past the end.
int NumberAt(std::string_view text, size_t offset) {
    // Callers check the shape first, so at most four digits are added up and the number cannot
    // overflow.
    int number = 0;
    for (; offset < text.size() && IsDigit(text[offset]); ++offset) number = number * 10 + (text[offset] - '0');
    return number;
}

// Only a Date or a String that parses as one is accepted; a plain number raises a type mismatch.
DateFields FieldsOf(Context& context, const Variant& value) {
    std::optional<double> serial;
    if (value.is(VarType::Date)) serial = double{value.value.date};
    if (value.is(VarType::String)) serial = ParseDateText(value.text());
    if (!serial) context.raise(Error::TypeMismatch);
    return DissectDate(*serial);
}

void SetClock(Context& context, const DateFields& date, const DateFields& time, int64_t microseconds) {
    // tm counts months from 0 and years from 1900, so January 1980 is 0 and 80. The -1 lets mktime
    // work out whether daylight saving applies.
    std::tm local{.tm_sec = time.second,
                  .tm_min = time.minute,
                  .tm_hour = time.hour,
                  .tm_mday = date.day,
                  .tm_mon = date.month - 1,
                  .tm_year = date.year - 1900,
                  .tm_isdst = -1};
    // The system would carry 30 February into March, so the fields are checked first.
    const bool exists = BuildDate({date.year, date.month, date.day, time.hour, time.minute, time.second}).has_value();
    // The -1 stands for a date that does not exist as well as for mktime's failure; the test below
    // also refuses moments before 1970.
    const int64_t moment = exists ? std::mktime(&local) : -1;
    if (moment < 0 || !platform::CurrentClock().setWallMicroseconds(moment * kMicrosecondsPerSecond + microseconds)) {
        context.raise(Error::InvalidProcedureCall);
    }
}

// One reading gives both the time of day and its fraction of a second, so changing the date keeps
// the time to the microsecond.
void SetClockDate(Context& context, const DateFields& date) {
    const int64_t moment = platform::CurrentClock().wallMicroseconds();
    SetClock(context, date, LocalDateAndTime(moment / kMicrosecondsPerSecond), moment % kMicrosecondsPerSecond);
}

void SetClockTime(Context& context, const DateFields& time) {
    SetClock(context, LocalDateAndTime(), time, 0);
}

}  // namespace

PlainVariant now() {
    return DateVariant(LocalDateAndTime());
}

PlainVariant today() {
    const DateFields local = LocalDateAndTime();
    return DateVariant({local.year, local.month, local.day});
}

PlainVariant timeOfDay() {
    const DateFields local = LocalDateAndTime();
    return DateVariant({.hour = local.hour, .minute = local.minute, .second = local.second});
}

std::string dateText() {
    return FormatDate("mm-dd-yyyy", now().variant().value.date);
}

std::string timeText() {
    return FormatDate("hh:nn:ss", now().variant().value.date);
}

// Both parts come from one reading, so the fraction belongs to its second. Hundredths are cut off,
// not rounded: 01:02:03.456789 gives 3723 + 45 * 0.01 = 3723.45.
float timer() {
    const int64_t moment = platform::CurrentClock().wallMicroseconds();
    const DateFields local = LocalDateAndTime(moment / kMicrosecondsPerSecond);
    const auto hundredths = static_cast<int>(moment % kMicrosecondsPerSecond / (kMicrosecondsPerSecond / 100));
    return static_cast<float>((local.hour * 60 + local.minute) * 60 + local.second + hundredths * 0.01);
}

void setDateText(Context& context, std::string_view text) {
    const bool hasShortYear = HasShape(text, "00-00-00", "-/");
    if (!hasShortYear && !HasShape(text, "00-00-0000", "-/")) context.raise(Error::InvalidProcedureCall);
    // The text runs month, day, year, and a short year is in the 1900s: "01-02-80" is 2 January
    // 1980.
    SetClockDate(context, {NumberAt(text, 6) + (hasShortYear ? 1900 : 0), NumberAt(text, 0), NumberAt(text, 3)});
}

void setTimeText(Context& context, std::string_view text) {
    if (!HasShape(text, "00", ":") && !HasShape(text, "00:00", ":") && !HasShape(text, "00:00:00", ":")) {
        context.raise(Error::InvalidProcedureCall);
    }
    // Parts left out lie past the end of the text and read as 0, so "12" sets 12:00:00.
    SetClockTime(context, {.hour = NumberAt(text, 0), .minute = NumberAt(text, 3), .second = NumberAt(text, 6)});
}

// Only the day counts; a time of day within the argument is ignored, as setTime ignores the day.
void setDate(Context& context, const Variant& date) {
    SetClockDate(context, FieldsOf(context, date));
}

void setTime(Context& context, const Variant& time) {
    SetClockTime(context, FieldsOf(context, time));
}

}  // namespace kx::runtime
