/*
 * Each builtin here first turns its argument into a date serial and then works on that number.
 * Text goes through ParseDateText, separate fields go through BuildDate, and a Variant goes
 * through SerialOf. The seven field builtins share FieldOf and differ only in the DissectedDate
 * member they name. Failures are raised on the context and are not returned.
 */
#include "engine/runtime/dates/date_builtins.h"

#include <cmath>

#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/date_serial.h"

namespace kx::runtime {
namespace {

// The raise must leave the function, because the last line dereferences the optional without
// another test.
double ParsedSerial(Context& context, std::string_view text) {
    const auto serial = ParseDateText(text);
    if (!serial) context.raise(Error::InvalidProcedureCall);
    return *serial;
}

double SerialOf(Context& context, const Variant& date) {
    switch (date.varType()) {
        // Empty counts as serial 0, so its year is 1899 and its weekday is that of 30 December
        // 1899.
        case VarType::Empty: return 0;
        case VarType::Integer: return date.value.integer;
        case VarType::Long: return date.value.longInteger;
        case VarType::Single: return date.value.single;
        case VarType::Double:
        case VarType::Date: return date.value.real;
        default: break;
    }
    Variant converted{};
    if (Failed(_MOXVARIANTCHANGETYPE(context, converted, date, VarType::Date))) {
        context.raise(date.is(VarType::Currency) ? Error::Overflow : Error::TypeMismatch);
    }
    return converted.value.date;
}

PlainVariant FieldOf(Context& context, const Variant& date, int DissectedDate::*field) {
    if (date.is(VarType::Null)) return PlainVariant::null();
    const double serial = SerialOf(context, date);
    // This test has to come before DissectDate, which would turn a NaN into serial 0 and an
    // infinity into the nearest date in range.
    if (!std::isfinite(serial) && IsNumeric(date.varType())) return PlainVariant::ofNumber(context, date);
    return PlainVariant::ofInteger(static_cast<int16_t>(DissectDate(serial).*field));
}

}  // namespace

PlainVariant dateSerial(Context& context, int16_t year, int16_t month, int16_t day) {
    const auto serial = BuildDate({year, month, day});
    // BuildDate adds 1900 to every year below 100, so -1 would pass as 1899 if it were not refused
    // here. The upper limit is also tested here, since BuildDate accepts the year 10000.
    if (year < 0 || !serial || *serial > kLastDateSerial) context.raise(Error::InvalidProcedureCall);
    return PlainVariant::ofDate(*serial);
}

PlainVariant timeSerial(int16_t hour, int16_t minute, int16_t second) {
    // The int16_t fields are multiplied as int, so the sum cannot overflow. 25, 0, 0 gives 90000 /
    // 86400, a little over 1.04: one day and one hour.
    return PlainVariant::ofDate(static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay);
}

PlainVariant dateValue(Context& context, std::string_view text) {
    // Truncation goes toward zero because a negative serial keeps its time as distance from zero.
    // -1.25 gives -1, the right day, where rounding down would give -2.
    return PlainVariant::ofDate(std::trunc(ParsedSerial(context, text)));
}

PlainVariant timeValue(Context& context, std::string_view text) {
    const double serial = ParsedSerial(context, text);
    // The absolute value turns the -0.25 left over from -1.25 into 0.25, which is 06:00.
    return PlainVariant::ofDate(std::fabs(serial - std::trunc(serial)));
}

PlainVariant year(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::year);
}

PlainVariant month(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::month);
}

PlainVariant day(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::day);
}

PlainVariant weekday(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::weekday);
}

PlainVariant hour(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::hour);
}

PlainVariant minute(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::minute);
}

PlainVariant second(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::second);
}

}  // namespace kx::runtime
