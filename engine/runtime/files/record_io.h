// Get and Put. A statement is one call for each piece of its variable, and an end call. A Binary channel moves the
// pieces straight to and from the file; those of a Random channel make up one record, and must fit it (error 59).
// Whatever lies past the end of the file reads as zeros.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// A string has a 16-bit length before it in a Random file, and in a Binary file when its flags have this bit.
/// Without one, Get reads as many characters as the variable has.
inline constexpr uint16_t kCountedString = 1;

void GetBytes(Context& context, int16_t number, std::span<char> bytes);
void GetString(Context& context, int16_t number, StringDescr& target, uint16_t flags);
/// A Variant is its type word and its value. Empty, Null and objects have no such form: error 51.
void GetVariant(Context& context, int16_t number, Variant& target);
void EndGet(Context& context, int16_t number);

void PutBytes(Context& context, int16_t number, std::string_view bytes);
void PutString(Context& context, int16_t number, std::string_view text, uint16_t flags);
void PutVariant(Context& context, int16_t number, const Variant& source);
void EndPut(Context& context, int16_t number);

}  // namespace kx::runtime
