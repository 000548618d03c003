// Mid assignment, LSet and RSet: they write over a string where it lies, and never change its length.
// Each comes for three targets: a String, a fixed-length String (its length and its data) and a Variant.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Mid(target, start, length) = text
void midAssign(Context& context, std::string_view text, int16_t length, int16_t start, StringDescr& target);
void midAssignFixed(Context& context, std::string_view text, int16_t length, int16_t start, int16_t size, char* target);
void midAssignVariant(Context& context, std::string_view text, int16_t length, int16_t start, Variant& target);

/// Mid(target, start) = text. An empty text is error 5, except for a Variant.
void midAssignAll(Context& context, std::string_view text, int16_t start, StringDescr& target);
void midAssignAllFixed(Context& context, std::string_view text, int16_t start, int16_t size, char* target);
void midAssignAllVariant(Context& context, std::string_view text, int16_t start, Variant& target);

/// These pad with spaces, on the right and on the left. Both cut a longer source on the right.
void lSet(std::string_view source, StringDescr& target);
void lSetFixed(std::string_view source, int16_t size, char* target);
void lSetVariant(Context& context, std::string_view source, Variant& target);
void rSet(std::string_view source, StringDescr& target);
void rSetFixed(std::string_view source, int16_t size, char* target);
void rSetVariant(Context& context, std::string_view source, Variant& target);

}  // namespace kx::runtime
