// String masks of Format: character placeholders, the direction they fill in, and case.
#pragma once

#include <string_view>

#include "engine/runtime/format/format_buffer.h"

namespace kx::runtime {

/// An empty text takes the mask's second section, and gives nothing when there is none.
void FormatStringMask(FormatBuffer& buffer, std::string_view mask, std::string_view text);

}  // namespace kx::runtime
