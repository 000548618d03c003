// Cuts a script into the rows of its printout, and fills in the header and the footer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/ledit.h"

namespace kx::editor {

struct PrintedRow {
    int number;  ///< Counts the printed lines from 1; 0 for a row that continues the one above.
    std::string text;
};

/// The rows of the lines `first` to `last`, on a page whose font, tab size and width are those of `page`.
std::vector<PrintedRow> LayOutRows(const Ledit& edit, int first, int last, const LeditLayout& page);

/// Replaces the first "&f", the first "&p" and the first "&d".
std::string ExpandPageFormat(std::string_view format, std::string_view file, int page, std::string_view date);

}  // namespace kx::editor
