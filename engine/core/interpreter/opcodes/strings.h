// What other opcodes share with those of strings.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::interpreter {

/// Fills a fixed-length string with `text`, cut to fit or padded with blanks.
void StoreFixedString(char* field, size_t length, std::string_view text);

}  // namespace kx::interpreter
