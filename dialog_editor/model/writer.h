// Writes the selection as the text of a dialog definition, "Begin Dialog" to "End Dialog".
#pragma once

#include <optional>
#include <string>

namespace kx::dialog_editor {

class CKxDlgDoc;

struct DefinitionText {
    std::string text;  ///< script text, with CR LF after each line
    bool isPartial;    ///< It has only the selected controls.
};

/// The whole dialog if the dialog box is selected, else its header and the selected controls. Nothing when there is no
/// design, or it has more objects than a dialog may.
std::optional<DefinitionText> BuildDefinitionText(const CKxDlgDoc& document);

}  // namespace kx::dialog_editor
