#include "engine/runtime/dates/date_builtins.h"

#include <cmath>

#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/date_serial.h"

namespace kx::runtime {
namespace {

double ParsedSerial(Context& context, std::string_view text) {
    const auto serial = ParseDateText(text);
    if (!serial) context.raise(Error::InvalidProcedureCall);
    return *serial;
}

double SerialOf(Context& context, const Variant& date) {
    switch (date.varType()) {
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

Variant FieldOf(Context& context, const Variant& date, int DissectedDate::*field) {
    if (date.is(VarType::Null)) return date;
    const double serial = SerialOf(context, date);
    if (!std::isfinite(serial) && IsNumeric(date.varType())) return date;
    return Variant::ofInteger(static_cast<int16_t>(DissectDate(serial).*field));
}

}  // namespace

Variant dateSerial(Context& context, int16_t year, int16_t month, int16_t day) {
    const auto serial = BuildDate({year, month, day});
    if (year < 0 || !serial || *serial > kLastDateSerial) context.raise(Error::InvalidProcedureCall);
    return Variant::ofDate(*serial);
}

Variant timeSerial(int16_t hour, int16_t minute, int16_t second) {
    return Variant::ofDate(static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay);
}

Variant dateValue(Context& context, std::string_view text) {
    return Variant::ofDate(std::trunc(ParsedSerial(context, text)));
}

Variant timeValue(Context& context, std::string_view text) {
    const double serial = ParsedSerial(context, text);
    return Variant::ofDate(std::fabs(serial - std::trunc(serial)));
}

Variant year(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::year);
}

Variant month(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::month);
}

Variant day(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::day);
}

Variant weekday(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::weekday);
}

Variant hour(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::hour);
}

Variant minute(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::minute);
}

Variant second(Context& context, const Variant& date) {
    return FieldOf(context, date, &DissectedDate::second);
}

}  // namespace kx::runtime
