// Compiles dialog definitions into calls of the builtins that describe a dialog, and the statements that show one.
// The description is held by a hidden variable, whose slot the dialog's type keeps as its dialog value.
#include "engine/compiler/codegen/dialogs.h"

#include <limits>
#include <memory>
#include <utility>

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/dialog_records.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/record_types.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

/// Stands for a position or size that was not written, and for the field of a control that has none.
constexpr int kAbsent = std::numeric_limits<int16_t>::min();
// Differs from 0, which DialogFunctionIndex gives after an error.
constexpr int kNoDialogFunction = -1;

// Fills a place that was left out with -32768, so that the builtin calls always get their full
// number of arguments.
ExpressionNode* OrAbsent(moxParser& parser, ExpressionNode* coordinate) {
    return coordinate != nullptr ? coordinate : MakeIntegerNode(parser, kAbsent);
}

/// The address of the variable that holds the description of `dialog`.
ExpressionNode* DescriptionNode(moxParser& parser, const moxAppDialogSymbol& dialog) {
    // Must agree with the static mode under which DeclareDialogType declared the holder:
    // dialogValue is a bare slot number and does not say whether it counts in the module or in the
    // frame.
    const bool isStatic = parser.declarations.staticMode == StaticMode::Procedure;
    const SymbolScope scope = isStatic ? SymbolScope::Module : SymbolScope::Local;
    ParserValue value;
    value.type = TypeCode::DialogHandle;
    // The push is emitted at once and the node only refers to its position, so the place where
    // this method is called decides where the code lands.
    value.position = EmitPushVariable(parser, scope, value.type, dialog.dialogValue);
    return MakeExpressionNode(parser, value);
}

// Looks at the newest signature only and accepts just a procedure of script kind, whose slot
// becomes the index. Another kind of procedure and a name without a signature get different
// errors.
int DialogFunctionIndex(moxParser& parser, std::string_view name) {
    if (name.empty()) return kNoDialogFunction;
    moxSymbol* symbol = FindProcSymbol(parser.instance, name);
    const ProcChain* signatures = symbol != nullptr ? symbol->procChain() : nullptr;
    ProcRecord* record = signatures != nullptr ? signatures->newest() : nullptr;
    if (record != nullptr && ProcedureKindCode(*record) == ProcedureKind::Script) {
        return BindProcedureSlot(parser, *symbol, *record);
    }
    parser.diagnostics.report(record != nullptr ? Error::DialogFunctionElsewhere : Error::DialogFunctionUndefined,
                              name);
    // A usable number after the error lets BeginDialogDefinition still compile its call.
    return 0;
}

/// Enters a control or group in the list by which the dialog function's statements find it.
void ListControlName(moxParser& parser, const DialogControl& control) {
    // The first character marks the kind of entry: an option group Choice is listed as @Choice and
    // a button group Choice as #Choice, while other controls keep the bare name. A button group
    // whose key begins with % is listed as % alone.
    std::string key{control.field.empty() ? kUnnamedField : control.field};
    if (control.kind.code == ControlCode::OptionGroup) key.insert(0, 1, '@');
    if (control.kind.code == ControlCode::ButtonGroup) key = key.starts_with('%') ? "%" : '#' + key;

    DialogInProgress& dialog = parser.dialog;
    // Names are compared without regard to case, so OK and ok clash. Unnamed entries are exempt
    // and may repeat. The mark is part of the key, so a group and a plain control of the same name
    // do not clash in this test.
    if (!key.starts_with(kUnnamedField) && !dialog.takenNames.insert(platform::LowerCased(key)).second) {
        parser.diagnostics.report(Error::FieldExists, control.field);
    }
    // A duplicate is entered as well. Each entry ends with a zero character, and
    // EndDialogDefinition adds one more to close the list.
    dialog.names.append(key).push_back('\0');
}

/// Adds a field and gives its offset.
int AddControlField(moxParser& parser, const DialogControl& control, TypeHandle type) {
    // Read before the field is added, because AddDialogField hands the running offset to
    // PlaceMember, and the caller needs where this field begins.
    const int offset = parser.dialog.fieldOffset;
    AddDialogField(parser, control.field.empty() ? kUnnamedField : control.field, type);
    return offset;
}

/// The offset of the field that holds the control's value, which is added unless it is its group's.
int ValueFieldOf(moxParser& parser, const DialogControl& control) {
    switch (control.kind.code) {
        case ControlCode::TextBox:
        case ControlCode::ComboBox: {
            // A drop list stores the index of the chosen item, the other variants and text boxes
            // the text itself.
            const bool holdsIndex = control.kind.variant == ControlVariant::DropList;
            return AddControlField(parser, control, holdsIndex ? TypeCode::Integer : TypeCode::String);
        }
        case ControlCode::CheckBox:
        case ControlCode::ListBox: return AddControlField(parser, control, TypeCode::Integer);
        // Buttons share the field of the latest option group. With groups at offsets 0 and 2, the
        // buttons after the second group all get 2.
        case ControlCode::OptionButton: return parser.dialog.optionGroupOffset.value_or(kAbsent);
        // Unlike an option button, a push button may stand without a group; its field is then
        // kAbsent.
        case ControlCode::PushButton: return parser.dialog.buttonGroupOffset.value_or(kAbsent);
        default: return kAbsent;
    }
}

bool HasArrayText(const DialogControl& control) {
    return control.text != nullptr && control.text->value.type.isArray();
}

/// Why the control cannot stand at this point of the definition, if it cannot.
Error CheckControl(const DialogInProgress& dialog, const DialogControl& control) {
    // The first rule that fails decides the error. The tests read the state left by earlier
    // controls, so this has to run before the new control is recorded in it.
    const ControlCode code = control.kind.code;
    if (code == ControlCode::Caption && dialog.hasCaption) return Error::SecondCaption;
    if (code == ControlCode::ButtonGroup && dialog.buttonGroupOffset) return Error::SecondButtonGroup;
    if (HasArrayText(control)) {
        // An array can fill only a list box or combo box, and its elements must be strings.
        if (code != ControlCode::ListBox && code != ControlCode::ComboBox) return Error::ArrayInExpression;
        if (control.text->value.type.base() != TypeCode::String) return Error::ControlTextNotLiteral;
    }
    if (code == ControlCode::OptionButton && !dialog.optionGroupOffset) return Error::OptionButtonBeforeGroup;
    return Error::None;
}

void EmitControl(moxParser& parser, const DialogControl& control) {
    // The variant travels in the upper 16 bits of the style: a variant numbered 1 gives 65536. It
    // is used only when no style was written, as a written style replaces it whole.
    const int32_t variantStyle = static_cast<int32_t>(control.kind.variant) << 16;
    const DialogRectangle& place = control.place;
    // Braced arguments are evaluated left to right, so the control's field is added first and the
    // push of the description's address is emitted last.
    CompileBuiltinCall(
        parser, HasArrayText(control) ? BuiltinId::ControlArray : BuiltinId::Control,
        {MakeIntegerNode(parser, ValueFieldOf(parser, control)),
         control.text != nullptr ? control.text : MakeExpressionNode(parser, MakeStringConstant(parser, "")),
         control.style != nullptr ? control.style : MakeExpressionNode(parser, MakeLongConstant(variantStyle)),
         OrAbsent(parser, place.x), OrAbsent(parser, place.y), OrAbsent(parser, place.width),
         OrAbsent(parser, place.height), MakeIntegerNode(parser, static_cast<int>(control.kind.code)),
         DescriptionNode(parser, *parser.dialog.type)});
}

Error InvalidControlError(ControlKind kind) {
    switch (kind.code) {
        case ControlCode::Text: return Error::InvalidText;
        case ControlCode::TextBox: return Error::InvalidTextBox;
        case ControlCode::OptionButton: return Error::InvalidOptionButton;
        case ControlCode::CheckBox: return Error::InvalidCheckBox;
        case ControlCode::GroupBox: return Error::InvalidGroupBox;
        case ControlCode::ListBox: return Error::InvalidListBox;
        case ControlCode::ComboBox:
            if (kind.variant == ControlVariant::DropList) return Error::InvalidDropListBox;
            // A combo box variant with no error of its own gets the general one, as does an icon.
            return kind.variant == ControlVariant::Plain ? Error::InvalidComboBox : Error::InvalidDialogDefinition;
        case ControlCode::OkButton: return Error::InvalidOkButton;
        case ControlCode::CancelButton: return Error::InvalidCancelButton;
        case ControlCode::PushButton: return Error::InvalidButton;
        case ControlCode::Caption: return Error::InvalidCaption;
        case ControlCode::OptionGroup: return Error::InvalidOptionGroup;
        case ControlCode::ButtonGroup: return Error::InvalidButtonGroup;
        case ControlCode::Picture: return Error::InvalidPicture;
        case ControlCode::Icon: break;
    }
    return Error::InvalidDialogDefinition;
}

ParserValue ShowUserDialog(moxParser& parser, const moxVarSymbol& record, const moxAppDialogSymbol& dialog,
                           DialogForm form) {
    ParserValue address;
    address.type = TypeCode::Record;
    // The record's address is emitted here, ahead of the description's address, which
    // DescriptionNode emits while the argument list is built.
    address.position = EmitPushSymbolAddress(parser, record);
    const BuiltinId builtin = form == DialogForm::Function ? BuiltinId::DialogFunction : BuiltinId::Dialog;
    return CompileBuiltinCall(parser, builtin, {MakeExpressionNode(parser, address), DescriptionNode(parser, dialog)});
}

}  // namespace

void DeclareDialogType(moxParser& parser, std::string_view name) {
    // Cleared before the name is tested, so a refused name leaves dialog.type null. The methods
    // that add to or end the definition then return without emitting code, and one bad name does
    // not set off a string of errors.
    ClearDialogInProgress(parser);
    if (FindTypeSymbol(parser.instance, name) != nullptr)
        return parser.diagnostics.report(Error::DialogRedefined, name);

    auto type = std::make_unique<moxAppDialogSymbol>(parser.instance, /*permanent=*/false, name);
    // The handle contains the symbol's own number, so it can be set only once the symbol exists.
    type->type = {TypeCode::UserDialog, type->number()};
    type->scope = SymbolScope::Local;
    // The holder takes the current static mode, and DescriptionNode later derives the scope of its
    // slot from the same setting.
    const moxVarSymbol& holder = DeclareHiddenVariable(parser, TypeCode::DialogHandle, parser.declarations.staticMode);
    type->dialogValue = static_cast<int16_t>(holder.storageSlot);
    // The table of local types owns the symbol; the dialog in progress only points to it.
    parser.dialog.type = &parser.names.localTypes.insert(std::move(type));
}

void BeginDialogDefinition(moxParser& parser, DialogRectangle place, ExpressionNode* caption,
                           std::string_view dialogFunction) {
    if (parser.dialog.type == nullptr) return;
    CompileBuiltinCall(parser, BuiltinId::BeginDialog,
                       {MakeIntegerNode(parser, DialogFunctionIndex(parser, dialogFunction)), OrAbsent(parser, place.x),
                        OrAbsent(parser, place.y), OrAbsent(parser, place.width), OrAbsent(parser, place.height),
                        DescriptionNode(parser, *parser.dialog.type)});
    // The caption is compiled as a control like the others, after the call that begins the
    // description. This also lets CheckControl refuse a second one.
    if (caption != nullptr) AddDialogControl(parser, {.kind = {ControlCode::Caption}, .text = caption});
}

void AddDialogControl(moxParser& parser, DialogControl control) {
    DialogInProgress& dialog = parser.dialog;
    if (dialog.type == nullptr) return;
    const ControlCode code = control.kind.code;
    // A caption has no entry in the list. The name is entered before the checks, so a control
    // refused below is listed but gets neither a field nor code.
    if (code != ControlCode::Caption) ListControlName(parser, control);
    if (const Error error = CheckControl(dialog, control); Failed(error)) return parser.diagnostics.reportFirst(error);

    // Groups emit no control call. They add an Integer field and remember its offset for the
    // buttons that follow; a new option group replaces the previous one, whereas a second button
    // group has already been refused.
    if (code == ControlCode::OptionGroup) {
        dialog.optionGroupOffset = AddControlField(parser, control, TypeCode::Integer);
    } else if (code == ControlCode::ButtonGroup) {
        dialog.buttonGroupOffset = AddControlField(parser, control, TypeCode::Integer);
    } else {
        if (code == ControlCode::Caption) dialog.hasCaption = true;
        EmitControl(parser, control);
    }
}

void AddDialogField(moxParser& parser, std::string_view name, TypeHandle type) {
    DialogInProgress& dialog = parser.dialog;
    if (dialog.type == nullptr) return;
    const Error error = PlaceMember(*dialog.type, name, type, dialog.fieldOffset);
    // Only the first error of the statement is reported, so a duplicate name that ListControlName
    // has reported is not reported again here.
    if (Failed(error)) parser.diagnostics.reportFirst(error, name);
}

void EndDialogDefinition(moxParser& parser) {
    DialogInProgress& dialog = parser.dialog;
    if (dialog.type == nullptr) return;
    // The list ends with an empty entry: the names A and B give A, zero, B, zero, zero. A dialog
    // without names passes an empty string.
    if (!dialog.names.empty()) dialog.names.push_back('\0');
    CompileBuiltinCall(
        parser, BuiltinId::EndDialog,
        {DescriptionNode(parser, *dialog.type), MakeExpressionNode(parser, MakeStringConstant(parser, dialog.names))});
    // The size is the offset after the last field, known only now, and must be read before the
    // state is cleared.
    dialog.type->size = static_cast<uint16_t>(dialog.fieldOffset);
    // Drops the pointer but not the type, which stays in the local types for the variables
    // declared with it.
    ClearDialogInProgress(parser);
}

void ClearDialogInProgress(moxParser& parser) {
    // Resets names, offsets, group state and the caption flag together, so nothing carries over
    // into the next definition.
    parser.dialog = {};
}

void ReportInvalidControl(moxParser& parser, ControlKind kind) {
    parser.diagnostics.reportFirst(InvalidControlError(kind));
}

ParserValue EmitDialogDisplay(moxParser& parser, std::string_view name, DialogForm form) {
    // An Integer constant stands in after an error, so that an expression around the call can
    // still be compiled.
    const ParserValue afterError = MakeIntegerConstant(1);
    moxSymbol* symbol = FindProcSymbol(parser.instance, name);
    if (symbol == nullptr) {
        parser.diagnostics.report(Error::UnknownVariable, name);
        return afterError;
    }
    const bool isVariable = symbol->kind == SymbolKind::Variable || symbol->kind == SymbolKind::Parameter;
    // An array of dialog records gets no type here and so ends as NotADialog, like a constant or a
    // procedure.
    moxProcSymbol* type = isVariable && !symbol->type.isArray() ? NamedType(parser, symbol->type) : nullptr;
    const auto* dialog = type != nullptr ? type->as<moxAppDialogSymbol>() : nullptr;
    if (dialog == nullptr) {
        parser.diagnostics.report(Error::NotADialog, name);
        return afterError;
    }

    moxVarSymbol& record = *symbol->as<moxVarSymbol>();
    MarkSymbolUsed(parser, record);
    // Both ways of showing push the record's address, which needs its storage to be settled.
    AssignSymbolStorage(parser, record);
    // A dialog defined in the script is shown by a builtin working from its description, the
    // host's own kind by the host's routine.
    if (dialog->type.is(TypeCode::UserDialog)) return ShowUserDialog(parser, record, *dialog, form);
    return ShowApplicationDialog(parser, record, form);
}

}  // namespace kx::compiler
