// Changes a script by whole words and lines. Changed byte by byte it would hardly ever compile, and so never run.
#pragma once

#include <string>
#include <string_view>

namespace kx::fuzz {

/// `text` with a word replaced, or a line dropped or added. What is new comes from `donor` or is an extreme value.
std::string MutateText(std::string text, std::string_view donor, unsigned seed);

}  // namespace kx::fuzz
