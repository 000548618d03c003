// The builtins that read and set the machine's clock, in local time.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Now, Date and Time, in whole seconds.
PlainVariant now();
PlainVariant today();
PlainVariant timeOfDay();

/// Date$ is "03-07-1995", month first, and Time$ is "15:04:05", whatever the international settings say.
std::string dateText();
std::string timeText();

/// Seconds since midnight, in hundredths.
float timer();

// The Date and Time statements. A value that the system refuses, or no right to set the clock, is error 5.

/// Date$ = "mm-dd-yy" or "mm-dd-yyyy"; "/" may separate too.
void setDateText(Context& context, std::string_view text);
/// Time$ = "hh", "hh:mm" or "hh:mm:ss".
void setTimeText(Context& context, std::string_view text);
/// These take a Date or a date text; anything else is error 13.
void setDate(Context& context, const Variant& date);
void setTime(Context& context, const Variant& time);

}  // namespace kx::runtime
