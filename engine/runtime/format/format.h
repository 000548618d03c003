// Format: a value as text under a named format or a mask. The first deciding character of a mask says whether it is
// one for numbers, dates or strings.
#pragma once

#include <string>

#include "engine/runtime/arguments.h"
#include "engine/runtime/format/format_buffer.h"

namespace kx::runtime {

/// A format that is empty or no String gives the value's general form. Failures go into the buffer.
void FormatValue(Context& context, const Variant& value, const Variant& format, FormatBuffer& buffer);

std::string format(Context& context, const Variant& value, const Variant& format);

}  // namespace kx::runtime
