// The names of months and weekdays. They are English whatever the international settings say, so that date text
// written on one machine reads on another. Their first three letters are their abbreviations.
#pragma once

#include <array>
#include <string_view>

namespace kx::runtime {

inline constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                                 "May",       "June",     "July",     "August",
                                                                 "September", "October",  "November", "December"};

inline constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                  "Thursday", "Friday", "Saturday"};

}  // namespace kx::runtime
