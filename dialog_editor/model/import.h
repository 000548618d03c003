// Turns the text of a dialog definition into objects of the design. A text with errors changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "dialog_editor/model/parse_errors.h"

namespace kx::dialog_editor {

class CKxDlgDoc;

/// Shows the errors of a text to the user, and gives the text to try next; nothing to give up.
using CorrectDefinition = std::function<std::optional<std::string>(const std::string&, std::span<const ParseError>)>;

/// Replaces the design or, with `isPartial`, adds the text's controls to the dialog box if there is one. The new
/// controls end up selected. False when the user gave up.
bool LoadDefinition(std::string text, bool isPartial, CKxDlgDoc& document, const CorrectDefinition& correct);

}  // namespace kx::dialog_editor
