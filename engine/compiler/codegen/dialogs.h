// Begin Dialog ... End Dialog, and the Dialog statement and function.
// A definition gives a record type with a field for each control that has a value, and code that describes the dialog
// to the runtime library each time it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/control_codes.h"

namespace kx {
class moxAppDialogSymbol;
}

namespace kx::compiler {

/// What the keyword of a control statement says.
struct ControlKind {
    ControlCode code = ControlCode::Text;
    ControlVariant variant = ControlVariant::Plain;
};

/// In this and the next record, whatever was not written is null or empty.
struct DialogRectangle {
    ExpressionNode* x = nullptr;
    ExpressionNode* y = nullptr;
    ExpressionNode* width = nullptr;
    ExpressionNode* height = nullptr;
};

struct DialogControl {
    ControlKind kind;
    DialogRectangle place{};
    ExpressionNode* text = nullptr;
    ExpressionNode* style = nullptr;
    std::string_view field{};
};

/// The definition that is open.
struct DialogInProgress {
    moxAppDialogSymbol* type = nullptr;  ///< Null outside a definition.
    int fieldOffset = 0;
    std::optional<int> optionGroupOffset;
    std::optional<int> buttonGroupOffset;
    bool hasCaption = false;
    std::string names;  ///< One for each control and group, each with a NUL behind it.
    std::unordered_set<std::string> takenNames;
};

/// Opens the definition of the dialog type `name`. If that is refused, the rest of the definition is ignored.
void DeclareDialogType(moxParser& parser, std::string_view name);
void BeginDialogDefinition(moxParser& parser, DialogRectangle place, ExpressionNode* caption,
                           std::string_view dialogFunction);
void AddDialogControl(moxParser& parser, DialogControl control);
/// Adds a field behind the others of the dialog type in progress.
void AddDialogField(moxParser& parser, std::string_view name, TypeHandle type);
void EndDialogDefinition(moxParser& parser);
void ClearDialogInProgress(moxParser& parser);

/// Reports a control statement whose form its kind does not allow.
void ReportInvalidControl(moxParser& parser, ControlKind kind);

enum class DialogForm { Statement, Function };
/// Shows the dialog whose record is the variable `name`. The function form gives the value left on the stack.
ParserValue EmitDialogDisplay(moxParser& parser, std::string_view name, DialogForm form);

}  // namespace kx::compiler
