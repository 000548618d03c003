// Str, Val, Hex and Oct: numbers as text and back, the same in every country.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// A value as Str shows it. An Integer, Long, Single or Double that is not negative has a blank where its sign would
/// be.
std::string VariantToText(Context& context, const Variant& value);

/// Given a String with a NUL, Str$ keeps its length, with NULs from there on; Str ends there.
std::string str(Context& context, const Variant& number);
std::string strVariant(Context& context, const Variant& number);

/// The number that the first 40 characters start with, blanks ignored: decimal, &H hexadecimal or &O octal.
double val(Context& context, std::string_view text);

/// A negative Integer shows as 16 bits, anything else as 32.
std::string hex(Context& context, const Variant& number);
std::string oct(Context& context, const Variant& number);

}  // namespace kx::runtime
