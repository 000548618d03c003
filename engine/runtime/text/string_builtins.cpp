#include "engine/runtime/text/string_builtins.h"

#include <algorithm>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/library.h"
#include "engine/core/values/string_compare.h"
#include "engine/runtime/text/scanning.h"
#include "platform/text/collation.h"

namespace kx::runtime {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

size_t CheckedCount(Context& context, int16_t count) {
    if (count < 0) context.raise(Error::InvalidProcedureCall);
    return count;
}

/// The offset of a position.
size_t CheckedStart(Context& context, int16_t start) {
    if (start < 1) context.raise(Error::InvalidProcedureCall);
    return start - 1;
}

int32_t PositionAt(size_t offset) {
    return offset == kNotFound ? 0 : static_cast<int32_t>(offset + 1);
}

// Out of line, so that the search by bytes, which most scripts make, keeps its registers to itself.
[[gnu::noinline]] int32_t PositionIgnoringCase(std::string_view searched, std::string_view sought, size_t from) {
    return PositionAt(platform::FindIgnoringCase(searched, sought, from, RunningEncoding()));
}

int32_t PositionOf(std::string_view searched, std::string_view sought, size_t from, bool ignoreCase) {
    if (from >= searched.size()) return 0;
    if (ignoreCase) return PositionIgnoringCase(searched, sought, from);
    return PositionAt(searched.find(sought, from));
}

struct FieldPlace {
    size_t start = 0;
    size_t end = 0;
    size_t missingDelimiters = 0;
};

FieldPlace FindField(Context& context, std::string_view text, int16_t number, std::string_view delimiters) {
    if (delimiters.empty()) context.raise(Error::InvalidProcedureCall);
    size_t start = 0;
    for (size_t toPass = CheckedStart(context, number);; --toPass) {
        const size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        if (toPass == 0) return {start, end};
        if (end == text.size()) return {end, end, toPass};
        start = end + 1;
    }
}

}  // namespace

int32_t len(std::string_view text) {
    if (!Library().multiByteText) return static_cast<int32_t>(text.size());

    int32_t characters = 0;
    for (size_t at = 0; at < text.size() && text[at] != '\0'; ++characters)
        at += platform::IsLeadByte(text[at]) ? 2 : 1;
    return characters;
}

PlainVariant lenVariant(std::string_view text) {
    return PlainVariant::ofLong(len(text));
}

std::string_view lTrim(std::string_view text) {
    return WithoutLeading(text, " ");
}

std::string_view rTrim(std::string_view text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string_view trim(std::string_view text) {
    return lTrim(rTrim(text));
}

std::string_view left(Context& context, std::string_view text, int16_t count) {
    return text.substr(0, CheckedCount(context, count));
}

std::string_view right(Context& context, std::string_view text, int16_t count) {
    return text.substr(text.size() - std::min(CheckedCount(context, count), text.size()));
}

std::string_view mid(Context& context, std::string_view text, int16_t start, int16_t count) {
    return left(context, midToEnd(context, text, start), count);
}

std::string_view midToEnd(Context& context, std::string_view text, int16_t start) {
    return text.substr(std::min(CheckedStart(context, start), text.size()));
}

RepeatedCharacter chr(Context& context, int16_t code) {
    if (code < 0 || code > UINT8_MAX) context.raise(Error::InvalidProcedureCall);
    return {1, static_cast<char>(code)};
}

int16_t asc(Context& context, std::string_view text) {
    if (text.empty()) context.raise(Error::InvalidProcedureCall);
    return static_cast<uint8_t>(text.front());
}

RepeatedCharacter space(Context& context, int16_t count) {
    return {CheckedCount(context, count), ' '};
}

RepeatedCharacter repeatCharacter(Context& context, int16_t count, const Variant& character) {
    const size_t length = CheckedCount(context, count);
    if (character.is(VarType::Object)) return repeatCharacter(context, count, DefaultValueOf(context, character));

    const int16_t code = character.is(VarType::String)
                             ? asc(context, character.text())
                             : CoerceArgument(context, character, VarType::Integer).value.integer;
    return {length, static_cast<char>(code)};
}

CasedText<platform::ToLower, platform::LowerCaseBeyondAscii> lCase(std::string_view text) {
    return {text};
}

CasedText<platform::ToUpper, platform::UpperCaseBeyondAscii> uCase(std::string_view text) {
    return {text};
}

PlainVariant inStr(Context& context, const Variant& searched, const Variant& sought, int16_t comparison) {
    return inStrFrom(context, 1, searched, sought, comparison);
}

PlainVariant inStrFrom(Context& context, int16_t start, const Variant& searched, const Variant& sought,
                       int16_t comparison) {
    const size_t from = CheckedStart(context, start);
    if (searched.is(VarType::Null) || sought.is(VarType::Null)) return PlainVariant::null();

    const ArgumentText searchedText(context, searched);
    if (from >= searchedText.view().size()) return PlainVariant::ofLong(0);
    return PlainVariant::ofLong(PositionOf(searchedText, ArgumentText(context, sought), from, comparison != 0));
}

int16_t inStrString(Context& context, std::string_view searched, std::string_view sought, int16_t comparison) {
    return inStrStringFrom(context, 1, searched, sought, comparison);
}

int16_t inStrStringFrom(Context& context, int16_t start, std::string_view searched, std::string_view sought,
                        int16_t /*comparison*/) {
    const int32_t position = PositionOf(searched, sought, CheckedStart(context, start), /*ignoreCase=*/false);
    if (position > INT16_MAX) context.raise(Error::Overflow);
    return static_cast<int16_t>(position);
}

PlainVariant strComp(Context& context, const Variant& first, const Variant& second, int16_t comparison) {
    if (first.is(VarType::Null) || second.is(VarType::Null)) return PlainVariant::null();

    const auto textOf = [&context](const Variant& argument, Variant& temporary) {
        if (argument.hasText()) return argument.anyText();
        const Error status = _MOXVARIANTCHANGETYPE(context, temporary, argument, VarType::String);
        if (status == Error::OutOfMemory) context.raise(status);
        if (Failed(status)) context.raise(Error::InvalidArguments, {"StrComp"});
        return temporary.text();
    };
    ScopedVariant firstTemporary(context);
    ScopedVariant secondTemporary(context);
    const std::string_view a = textOf(first, firstTemporary);
    const std::string_view b = textOf(second, secondTemporary);

    if (comparison != 0 && comparison != 1) context.raise(Error::InvalidProcedureCall);
    const int order = comparison == 0 ? CompareStringsBinary(a, b) : CompareStringsText(a, b, RunningEncoding(context));
    return PlainVariant::ofInteger(static_cast<int16_t>(std::clamp<int>(order, INT16_MIN, INT16_MAX)));
}

std::string_view getField(Context& context, std::string_view text, int16_t number, std::string_view delimiters) {
    const FieldPlace place = FindField(context, text, number, delimiters);
    return text.substr(place.start, place.end - place.start);
}

std::string setField(Context& context, std::string_view text, int16_t number, std::string_view field,
                     std::string_view delimiters) {
    const FieldPlace place = FindField(context, text, number, delimiters);
    std::string result(text.substr(0, place.start));
    result.append(place.missingDelimiters, delimiters.front()).append(field).append(text.substr(place.end));
    return result;
}

}  // namespace kx::runtime
