// Turns date and time text into a date serial, by the user's date order or in the fixed order of data files.
#pragma once

#include <optional>
#include <string_view>

namespace kx::runtime {

enum class DateTextOrder {
    BySettings,  ///< the order of the international settings
    Fixed,       ///< year, month, day: what Write # puts between number signs
};

/// The serial of `text` when the whole of it is a date, a time or both. Never raises.
std::optional<double> ParseDateText(std::string_view text, DateTextOrder order = DateTextOrder::BySettings);

/// The year of the local clock, which a date without a year falls in.
int CurrentYear();

}  // namespace kx::runtime
