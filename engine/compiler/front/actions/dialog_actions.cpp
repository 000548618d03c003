/*
 * Checks the parts of a dialog definition and passes them to the code that builds dialog records,
 * and compiles the statements that show a dialog or fetch its values. beginBlock discards any
 * unfinished dialog and turns on the control keywords, which endBlock turns off again. Between
 * them come the definition, its controls and endDefinition.
 */
#include "engine/compiler/front/actions/dialog_actions.h"

#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/dialog_records.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {

namespace {

/// Whether the statement has the parts that its kind needs, and none that it has no use for.
bool HasValidForm(const DialogControl& control) {
    // A null x stands for a place that was left out; the other coordinates are not looked at.
    const bool hasPlace = control.place.x != nullptr;
    const bool hasText = control.text != nullptr;
    switch (control.kind.code) {
        case ControlCode::OptionGroup:
        case ControlCode::ButtonGroup: return !hasPlace && !hasText;
        case ControlCode::Caption: return !hasPlace && hasText;
        case ControlCode::TextBox:
        case ControlCode::OkButton:
        case ControlCode::CancelButton: return hasPlace && !hasText;
        default: return hasPlace && hasText;
    }
}

}  // namespace

void DialogActions::beginBlock() {
    // Clearing comes first, so nothing left over from an earlier block can end up in this one.
    ClearDialogInProgress(parser_);
    scanner_.EnableKeywordGroup(keyword_group::kDialog);
}

void DialogActions::declareType(const Name& name) {
    DeclareDialogType(parser_, name.text);
}

void DialogActions::define(const DialogRectangle& place, ExpressionNode* caption, std::string_view dialogFunction) {
    BeginDialogDefinition(parser_, place, caption, dialogFunction);
}

void DialogActions::addControl(const DialogControl& control) {
    // A control with a missing or surplus part, such as a TextBox with text, is reported and not
    // added to the dialog.
    if (!HasValidForm(control)) return rejectControl(control.kind);
    AddDialogControl(parser_, control);
}

void DialogActions::rejectControl(ControlKind kind) {
    ReportInvalidControl(parser_, kind);
}

void DialogActions::endDefinition() {
    EndDialogDefinition(parser_);
}

ControlKind DialogActions::defaultComboBox() const {
    // An instance flag set by the host picks the variant, so the same source can give either kind
    // of combo box.
    const bool isStatic = parser_.instance.has(MOX_INSTANCE_DEFINITION_UNITS);
    return {ControlCode::ComboBox, isStatic ? ControlVariant::StaticCombo : ControlVariant::Plain};
}

ExpressionNode* DialogActions::converted(ParserValue value, TypeHandle type) {
    // Conversion comes before the node is made, so that the node describes the converted value.
    CoerceValue(parser_, value, type);
    return MakeExpressionNode(parser_, value);
}

ParserValue DialogActions::show(const Name& record, DialogForm form) {
    return EmitDialogDisplay(parser_, record.text, form);
}

void DialogActions::getCurrentValues(const Name& record) {
    moxSymbol* symbol = FindProcSymbol(parser_.instance, record.text);
    moxVarSymbol* variable = symbol != nullptr ? symbol->as<moxVarSymbol>() : nullptr;
    // An unknown name, a symbol that is not a variable, a variable of another type and an array of
    // dialogs all get the same message.
    if (variable == nullptr || !variable->type.is(TypeCode::AppDialog) || variable->type.isArray()) {
        return report(Error::NotASystemDialog, record.text);
    }
    EmitDialogGetValues(parser_, *variable, DialogValues::Current);
}

}  // namespace kx::compiler
