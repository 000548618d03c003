// How the variables window spells values and array indexes.
#pragma once

#include <kx/editor.h>

#include <span>
#include <string>

namespace kx::editor {

/// Rounded to `digits` significant digits: ".5", "100", "1.23457E+6", and with more than six digits "1D+20".
std::string FormatWatchNumber(double value, int digits);

/// Of a variable that is neither a record nor an array.
std::string FormatWatchValue(const KXVARIABLE& variable);

/// "(1 ,2)" for an element by its number. The first index varies fastest.
std::string FormatElementLabel(std::span<const MOX_TAGBOUNDS> bounds, int element);

}  // namespace kx::editor
