// The calls of the host's routines that serve its application dialogs.
#include "engine/compiler/codegen/dialog_records.h"

#include "engine/compiler/codegen/arguments.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

/// The dialog's value and its record's address.
constexpr uint8_t kDialogRoutineSignature[] = {argument_code::kInteger, argument_code::kAddress};

/// Calls the host's routine `name`, and gives the type of the result that it leaves on the stack.
TypeHandle CallDialogRoutine(moxParser& parser, std::string_view name, moxVarSymbol& record) {
    const moxProcSymbol* type = NamedType(parser, record.type);
    const auto* dialog = type != nullptr ? type->as<moxAppDialogSymbol>() : nullptr;
    // Dialogs defined in the script use the same symbol class with the code UserDialog, so the
    // class alone does not decide; the type code must be AppDialog too.
    if (dialog == nullptr || !record.type.is(TypeCode::AppDialog)) {
        parser.diagnostics.report(Error::NotOfType, record.name(), MessageWord(parser, TextId::ApplicationDialogType));
        // NoValue stands for a call that was not made. The callers pass it on to EmitPopResultSlot
        // like any other result type, so they need no error path of their own.
        return TypeCode::NoValue;
    }
    moxSymbol* routine = FindProcSymbol(parser.instance, name);
    if (routine == nullptr || routine->procChain() == nullptr || routine->procChain()->empty()) {
        parser.diagnostics.reportFirst(Error::DialogRoutineMissing, name);
        return TypeCode::NoValue;
    }

    // With several signatures for the name, the newest one decides the result type and how the
    // call is made.
    ProcRecord& signature = *routine->procChain()->newest();
    // Storage must be assigned before the record's address is pushed below, since this may be the
    // first use of the variable.
    AssignSymbolStorage(parser, record);
    EmitResultSlot(parser, signature.resultType);
    // The arguments are pushed after the result slot, address first and dialog value second, which
    // is the reverse of the order in kDialogRoutineSignature.
    EmitPushSymbolAddress(parser, record);
    EmitPushVariable(parser, dialog->scope, dialog->type, dialog->dialogValue);
    EmitCallSignature(parser, name, signature, kDialogRoutineSignature);
    return signature.resultType;
}

}  // namespace

ParserValue ShowApplicationDialog(moxParser& parser, moxVarSymbol& record, DialogForm form) {
    const CodePosition start = parser.code.position();
    const TypeHandle result = CallDialogRoutine(parser, "_Display", record);
    // A numeric result stays on the stack and keeps its own type, so the value is not always an
    // Integer.
    if (form == DialogForm::Function && result.isNumeric()) return MakeCodeValue(result.base(), start);

    EmitPopResultSlot(parser, result);
    // The unusable result is dropped before 0 takes its place. A routine that returns a string
    // thus yields the Integer 0 in the function form, while the statement form pushes nothing.
    if (form == DialogForm::Function) EmitPushInteger(parser, 0);
    return MakeCodeValue(TypeCode::Integer, start);
}

void EmitDialogGetValues(moxParser& parser, moxVarSymbol& record, DialogValues which) {
    const std::string_view routine = which == DialogValues::Defaults ? "_GetDefaultValues" : "_GetCurValues";
    EmitPopResultSlot(parser, CallDialogRoutine(parser, routine, record));
}

void EmitDialogSetValues(moxParser& parser, moxVarSymbol& record) {
    EmitPopResultSlot(parser, CallDialogRoutine(parser, "_SetValues", record));
}

void CompileDialogFieldAssignments(moxParser& parser, moxVarSymbol& record, ListNode* assignments) {
    // The defaults come first, so that fields without an assignment keep them.
    EmitDialogGetValues(parser, record, DialogValues::Defaults);
    // The list is held last first. Reversing it restores the written order, so that with two
    // assignments to one field the later one wins.
    for (ListNode* entry = ReverseList(assignments); entry != nullptr; entry = entry->next) {
        ExpressionNode& assignment = *entry->value;
        // An entry without a field name stops the work here, and no call that hands the record
        // over is emitted.
        if (assignment.name.empty()) return parser.diagnostics.report(Error::InvalidSystemDialogCall);
        const moxTypeSymbol* field = LookupRecordField(parser, record.type, record.name(), assignment.name);
        if (field == nullptr) return;

        // A string field of whatever kind receives its value as a plain String; the store below is
        // given the field's exact type and does the rest. The value has to be pushed before the
        // address.
        EmitNodeAs(parser, assignment, field->type.isString() ? TypeCode::String : field->type.base());
        EmitPushSymbolAddress(parser, record, field->offset);
        EmitStoreByType(parser, field->type);
    }
    EmitDialogSetValues(parser, record);
}

}  // namespace kx::compiler
