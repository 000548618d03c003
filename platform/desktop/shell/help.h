// The editors' help: a page that the desktop's viewer opens at a keyword.
#pragma once

#include <QUrl>
#include <string_view>

namespace kx::platform {

inline constexpr std::string_view kDefaultHelpFile = "kx.hlp";

/// Where a keyword is explained. The page is `file` if that is an existing HTML file, else the installed language
/// reference. The anchor is the keyword in lower case, without a type character and with '-' for a blank: "mid",
/// "dialog-editor". An empty keyword gives the top of the page.
QUrl HelpUrl(std::string_view file, std::string_view keyword);

/// Opens `HelpUrl`; false when the page is not installed or the desktop has no viewer.
bool ShowHelp(std::string_view file, std::string_view keyword);

}  // namespace kx::platform
