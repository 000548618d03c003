// The comments that begin with '$ and speak to the scanner: INCLUDE, CSTRINGS, NOCSTRINGS and OPTION:.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/compiler/front/string_literals.h"

namespace kx::compiler {

class SourceInput;

class Metacommands {
public:
    Metacommands(SourceInput& input, Diagnostics& diagnostics) : input_(input), diagnostics_(diagnostics) {}

    /// Carries out the metacommand whose line goes on with `text` after the '$.
    void DispatchMetacommand(std::string_view text);

    Escapes escapes() const { return escapes_; }

private:
    bool MetaCStrings(std::string_view rest, Escapes escapes);

    SourceInput& input_;
    Diagnostics& diagnostics_;
    Escapes escapes_ = Escapes::Off;
    std::vector<Escapes> savedEscapes_;
};

/// The file that the metacommand whose line goes on with `text` after the '$ includes; nothing for any other.
std::optional<std::string_view> IncludedFileName(std::string_view text);

/// Sets the order in which dates are read ("ym", "yd", "my" or "dy"), or goes back to the user's ("restore"). It holds
/// for the whole process and outlasts the compile. False for any other text.
bool MetaDateOrder(std::string_view order);

}  // namespace kx::compiler
