// The builtins that build dates and times, and take them apart.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Error 5 for a field out of range; only a negative day carries, into the months before.
PlainVariant dateSerial(Context& context, int16_t year, int16_t month, int16_t day);
/// Any field may carry.
PlainVariant timeSerial(int16_t hour, int16_t minute, int16_t second);

/// The date part and the time part of a date text. Error 5 for a text that is none.
PlainVariant dateValue(Context& context, std::string_view text);
PlainVariant timeValue(Context& context, std::string_view text);

/// One field, as an Integer. Null, an infinity and a NaN come back as they are.
PlainVariant year(Context& context, const Variant& date);
PlainVariant month(Context& context, const Variant& date);
PlainVariant day(Context& context, const Variant& date);
PlainVariant weekday(Context& context, const Variant& date);
PlainVariant hour(Context& context, const Variant& date);
PlainVariant minute(Context& context, const Variant& date);
PlainVariant second(Context& context, const Variant& date);

}  // namespace kx::runtime
