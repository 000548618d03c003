// Moving the values of an application dialog's controls into a record and back.
#include "engine/compiler/codegen/dialog_records.h"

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

/// Calls the host's routine `name` with the dialog's value and the record's address.
void CallDialogRoutine(moxParser& parser, std::string_view name, moxVarSymbol& record) {
    const moxProcSymbol* type = NamedType(parser, record.type);
    const auto* dialog = type != nullptr ? type->as<moxAppDialogSymbol>() : nullptr;
    if (dialog == nullptr || !record.type.is(TypeCode::AppDialog)) {
        parser.diagnostics.report(Error::NotOfType, record.name(), MessageWord(parser, TextId::ApplicationDialogType));
        return;
    }
    moxSymbol* routine = FindProcSymbol(parser.instance, name);
    if (routine == nullptr || routine->procChain() == nullptr || routine->procChain()->empty()) {
        parser.diagnostics.reportFirst(Error::DialogRoutineMissing, name);
        return;
    }

    ProcRecord& signature = *routine->procChain()->newest();
    AssignSymbolStorage(parser, record);
    // The result is of no use, but the routine must have somewhere to put it.
    const TypeHandle result = signature.resultType;
    EmitResultSlot(parser, result);
    EmitPushSymbolAddress(parser, record);
    EmitPushVariable(parser, dialog->scope, dialog->type, dialog->dialogValue);
    EmitCallSignature(parser, name, signature, kDialogRoutineSignature);
    EmitPopResultSlot(parser, result);
}

}  // namespace

void EmitDialogGetValues(moxParser& parser, moxVarSymbol& record, DialogValues which) {
    CallDialogRoutine(parser, which == DialogValues::Defaults ? "_GetDefaultValues" : "_GetCurValues", record);
}

void EmitDialogSetValues(moxParser& parser, moxVarSymbol& record) {
    CallDialogRoutine(parser, "_SetValues", record);
}

void CompileDialogFieldAssignments(moxParser& parser, moxVarSymbol& record, ListNode* assignments) {
    EmitDialogGetValues(parser, record, DialogValues::Defaults);
    for (ListNode* entry = ReverseList(assignments); entry != nullptr; entry = entry->next) {
        ExpressionNode& assignment = *entry->value;
        if (assignment.name.empty()) return parser.diagnostics.report(Error::InvalidSystemDialogCall);
        const moxTypeSymbol* field = LookupRecordField(parser, record.type, record.name(), assignment.name);
        if (field == nullptr) return;

        EmitNodeAs(parser, assignment, field->type.isString() ? TypeCode::String : field->type.base());
        EmitPushSymbolAddress(parser, record, field->offset);
        EmitStoreByType(parser, field->type);
    }
    EmitDialogSetValues(parser, record);
}

}  // namespace kx::compiler
