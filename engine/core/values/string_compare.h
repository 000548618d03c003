// How script text is ordered and matched: the comparison operators and Like, in binary and in text mode.
// Texts may contain NULs, which divide them into pieces that are compared one after the other.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/values/errors.h"
#include "platform/text/utf8.h"

namespace kx {

/// A script's Option Compare.
enum class CompareMode : uint8_t { Binary = 1, Text = 2 };

/// Negative, zero or positive as `left` sorts before, with or after `right`, both texts of a module in `encoding`. When
/// the pieces of the shorter text all match, the result is the difference of the lengths.
int CompareStringPieces(std::string_view left, std::string_view right, CompareMode mode,
                        platform::ScriptEncoding encoding);

/// Byte for byte, which reads the same in either encoding.
inline int CompareStringsBinary(std::string_view left, std::string_view right) {
    return CompareStringPieces(left, right, CompareMode::Binary, platform::ScriptEncoding::Windows1252);
}

inline int CompareStringsText(std::string_view left, std::string_view right, platform::ScriptEncoding encoding) {
    return CompareStringPieces(left, right, CompareMode::Text, encoding);
}

enum class LikeResult : uint8_t { Mismatch, Match, InvalidPattern };

/// `text Like pattern`. A fault in the pattern is noticed only when matching reaches it.
LikeResult LikeMatch(std::string_view text, std::string_view pattern, CompareMode mode,
                     platform::ScriptEncoding encoding);

class MOXCONTEXT;
struct Variant;

/// The Like operator on variants, which are read as Strings: -1 or 0 in `truth`. Fails with 13 for an operand that
/// has no text and with 93 for a bad pattern. The caller deals with Null first.
[[nodiscard]] Error LikeMatchBinary(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern);
[[nodiscard]] Error LikeMatchText(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern);

}  // namespace kx
