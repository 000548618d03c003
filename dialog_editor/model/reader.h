// Reads the text of one dialog definition into statements. An error spoils only the rest of its line, so that the
// user sees all that is wrong at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_editor/model/caption_value.h"
#include "dialog_editor/model/control_kinds.h"
#include "dialog_editor/model/parse_errors.h"

namespace kx::dialog_editor {

struct Statement {
    enum class Type { Control, OptionGroup, ButtonGroup };

    Type type = Type::Control;
    std::string fieldName;

    ControlKind kind = ControlKind::Text;
    Rect units;
    std::optional<CCaptionValue> caption;
    bool noEcho = false;
    int16_t pictureType = 0;
};

struct ParseResult {
    std::string name;
    std::string function;
    std::optional<CCaptionValue> caption;
    Size size;  ///< in dialog units
    std::vector<Statement> statements;

    /// The rest can be used only when there are none.
    std::vector<ParseError> errors;
};

ParseResult DlgParse(std::string_view text);

}  // namespace kx::dialog_editor
