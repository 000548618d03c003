// The builtins that measure, cut, search and build strings. Positions count from 1.
// A result that is a view of an argument is copied by the thunk, which also gives most of these their Variant form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/arguments.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::runtime {

int32_t len(std::string_view text);
PlainVariant lenVariant(std::string_view text);

/// These remove spaces, and leave tabs.
std::string_view lTrim(std::string_view text);
std::string_view rTrim(std::string_view text);
std::string_view trim(std::string_view text);

/// Left$(text, count): the first `count` characters, or all of a shorter text.
std::string_view left(Context& context, std::string_view text, int16_t count);
std::string_view right(Context& context, std::string_view text, int16_t count);
std::string_view mid(Context& context, std::string_view text, int16_t start, int16_t count);
std::string_view midToEnd(Context& context, std::string_view text, int16_t start);

RepeatedCharacter chr(Context& context, int16_t code);
int16_t asc(Context& context, std::string_view text);

RepeatedCharacter space(Context& context, int16_t count);
/// String$(count, character): the character is a text's first, or the low byte of a number.
RepeatedCharacter repeatCharacter(Context& context, int16_t count, const Variant& character);

CasedText<platform::ToLower, platform::LowerCaseBeyondAscii> lCase(std::string_view text);
CasedText<platform::ToUpper, platform::UpperCaseBeyondAscii> uCase(std::string_view text);

/// InStr: where `sought` first stands in `searched`, or 0. Any comparison but 0 ignores case.
PlainVariant inStr(Context& context, const Variant& searched, const Variant& sought, int16_t comparison);
PlainVariant inStrFrom(Context& context, int16_t start, const Variant& searched, const Variant& sought,
                       int16_t comparison);
/// The same over plain Strings, always heeding case.
int16_t inStrString(Context& context, std::string_view searched, std::string_view sought, int16_t comparison);
int16_t inStrStringFrom(Context& context, int16_t start, std::string_view searched, std::string_view sought,
                        int16_t comparison);

/// StrComp: comparison 0 is binary, 1 is text.
PlainVariant strComp(Context& context, const Variant& first, const Variant& second, int16_t comparison);

/// Each character of `delimiters` ends a field, so two of them in a row enclose an empty one.
std::string_view getField(Context& context, std::string_view text, int16_t number, std::string_view delimiters);
/// A text with too few fields gets empty ones, ended by the first of `delimiters`.
std::string setField(Context& context, std::string_view text, int16_t number, std::string_view field,
                     std::string_view delimiters);

}  // namespace kx::runtime
