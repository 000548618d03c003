// Small routines on plain texts: cleaning up. A copy into a buffer of a set size is platform::CopyTextBounded, which
// keeps whole characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx {

using platform::CopyTextBounded;

/// The options of NormalizeText. A blank is a space or a tab.
namespace normalize {
inline constexpr uint16_t kRemoveBlanks = 0x01;
inline constexpr uint16_t kRemoveUnprintable = 0x02;  ///< Characters below the space and above 0x7F.
inline constexpr uint16_t kRemoveLeadingBlanks = 0x04;
inline constexpr uint16_t kUpperCase = 0x08;
inline constexpr uint16_t kRemoveTrailingSpaces = 0x10;
inline constexpr uint16_t kCollapseBlanks = 0x20;
inline constexpr uint16_t kKeepQuoted = 0x40;
inline constexpr uint16_t kRemoveCharacter = 0x80;  ///< The one in the options' high byte.
}  // namespace normalize

/// The text with the options applied. A tab that is kept becomes a space.
std::string NormalizeText(std::string_view text, uint16_t options);

}  // namespace kx
