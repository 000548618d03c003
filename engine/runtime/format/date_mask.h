// Date and time masks of Format.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/format/format_buffer.h"

namespace kx::runtime {

void FormatDateMask(FormatBuffer& buffer, std::string_view mask, double serial);

/// The same under one of our own masks, which cannot fail.
std::string FormatDate(std::string_view mask, double serial);

/// A Date that is formatted without a mask: the short date, the time, or both.
std::string FormatDefault(double serial);

/// A time of day in the form of the international settings.
void FormatIntlTime(FormatBuffer& buffer, int hour, int minute, int second);

}  // namespace kx::runtime
