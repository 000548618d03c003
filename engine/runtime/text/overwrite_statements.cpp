/*
 * Implements the overwriting statements by reducing each kind of target to a span over its own
 * characters, then running one shared routine for Mid, LSet or RSet on that span. The CharactersOf
 * overloads hide the differences between targets, and the span they return is good only while the
 * target's storage stays where it is. Position and length errors arise in OverwritePart alone; the
 * two aligning routines accept any sizes.
 */
#include "engine/runtime/text/overwrite_statements.h"

#include <algorithm>
#include <span>
#include <string>

#include "engine/core/values/string_descriptor.h"

namespace kx::runtime {
namespace {

using Characters = std::span<char>;

Characters CharactersOf(StringDescr& target) {
    return {CharsOf(target), target.length};
}

Characters CharactersOf(int16_t size, char* target) {
    // The size is read as unsigned, so lengths above 32767 arrive as negative numbers: -32768
    // stands for 32768.
    return {target, static_cast<uint16_t>(size)};
}

/// Makes the target a String first.
Characters CharactersOf(Context& context, Variant& target) {
    if (target.is(VarType::Null)) context.raise(Error::InvalidUseOfNull);
    // The conversion is done in place and before any position is checked, so the Variant stays a
    // String even if the assignment then fails.
    if (!target.is(VarType::String)) context.check(_MOXVARIANTCHANGETYPE(context, target, target, VarType::String));
    return {target.value.string, target.text().size()};
}

/// Copies as much as fits. The text may be the target's own.
void CopyOver(Characters target, std::string_view text) {
    // A move, unlike a copy, allows the ranges to overlap: with "abcd", writing the string over
    // itself from position 2 gives "aabc".
    std::char_traits<char>::move(target.data(), text.data(), std::min(target.size(), text.size()));
}

// With target "abcdef", start 3, length 2 and text "XYZ", the result is "abXYef". An empty target
// has no valid start and so raises. The wide type of length lets a text's full size be checked
// without wrapping.
void OverwritePart(Context& context, Characters target, int16_t start, ptrdiff_t length, std::string_view text) {
    if (start < 1 || start > std::ssize(target) || length < 1 || length > INT16_MAX) {
        context.raise(Error::InvalidProcedureCall);
    }
    CopyOver(target.subspan(start - 1), text.substr(0, length));
}

size_t PaddingOf(Characters target, std::string_view source) {
    // Taking the smaller size first keeps the unsigned subtraction from wrapping when the source
    // is longer; the padding is then 0.
    return target.size() - std::min(target.size(), source.size());
}

void AlignLeft(Characters target, std::string_view source) {
    // The source may lie within the target, so it is copied before the spaces can overwrite it.
    CopyOver(target, source);
    std::fill(target.end() - PaddingOf(target, source), target.end(), ' ');
}

void AlignRight(Characters target, std::string_view source) {
    // For "ab" in a target of 5 the copy starts at offset 3, and the spaces then fill the first 3
    // places.
    CopyOver(target.subspan(PaddingOf(target, source)), source);
    std::fill_n(target.begin(), PaddingOf(target, source), ' ');
}

}  // namespace

void midAssign(Context& context, std::string_view text, int16_t length, int16_t start, StringDescr& target) {
    OverwritePart(context, CharactersOf(target), start, length, text);
}

void midAssignFixed(Context& context, std::string_view text, int16_t length, int16_t start, int16_t size,
                    char* target) {
    OverwritePart(context, CharactersOf(size, target), start, length, text);
}

void midAssignVariant(Context& context, std::string_view text, int16_t length, int16_t start, Variant& target) {
    OverwritePart(context, CharactersOf(context, target), start, length, text);
}

void midAssignAll(Context& context, std::string_view text, int16_t start, StringDescr& target) {
    OverwritePart(context, CharactersOf(target), start, std::ssize(text), text);
}

void midAssignAllFixed(Context& context, std::string_view text, int16_t start, int16_t size, char* target) {
    OverwritePart(context, CharactersOf(size, target), start, std::ssize(text), text);
}

void midAssignAllVariant(Context& context, std::string_view text, int16_t start, Variant& target) {
    // The fixed length lets an empty text pass and change nothing, though start is still checked.
    // A text above 32767 characters is cut there, where the other two forms raise.
    midAssignVariant(context, text, INT16_MAX, start, target);
}

void lSet(std::string_view source, StringDescr& target) {
    AlignLeft(CharactersOf(target), source);
}

void lSetFixed(std::string_view source, int16_t size, char* target) {
    AlignLeft(CharactersOf(size, target), source);
}

void lSetVariant(Context& context, std::string_view source, Variant& target) {
    AlignLeft(CharactersOf(context, target), source);
}

void rSet(std::string_view source, StringDescr& target) {
    AlignRight(CharactersOf(target), source);
}

void rSetFixed(std::string_view source, int16_t size, char* target) {
    AlignRight(CharactersOf(size, target), source);
}

// The width is that of the text the Variant holds once converted, so a longer source does not
// widen it.
void rSetVariant(Context& context, std::string_view source, Variant& target) {
    AlignRight(CharactersOf(context, target), source);
}

}  // namespace kx::runtime
