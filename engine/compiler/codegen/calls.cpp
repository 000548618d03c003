// Call statements: of procedures and methods, of application dialogs, of builtins, and of names that nothing defines.
#include "engine/compiler/codegen/calls.h"

#include <kx/compile.h>

#include <utility>

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/dialog_records.h"
#include "engine/compiler/codegen/late_bound_calls.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/core/instance/library.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

/// Makes the operand of `P (x)` the value that its parentheses ask for.
bool EvaluateParenthesised(moxParser& parser, ExpressionNode& operand) {
    ParserValue& value = operand.value;
    // An operand that is not a reference needs no further evaluation.
    if (!value.flags.reference) return true;
    if (value.type.isObject()) {
        value.flags.argument = false;
        if (Failed(CompileMemberAccess(parser, value, kReadAccess))) return false;
    }

    // Later tests overwrite earlier ones, so a type that meets several of them is reported by the
    // last, with arrays before all else.
    Error fault = Error::None;
    if (value.type.isRecord()) fault = Error::RecordInExpression;
    if (value.type.is(TypeCode::Adt)) fault = Error::DataTypeAsFirstArgument;
    if (value.type.isArray()) fault = Error::ArrayInExpression;
    if (Failed(fault)) {
        parser.diagnostics.report(fault);
        return false;
    }
    CompileReferenceValue(parser, value);
    // The code is taken out of the buffer and kept with the operand, to be put back when the
    // arguments are pushed in their proper order.
    operand.code = DetachCode(parser, value);
    return true;
}

/// Drops the omitted argument that stands for the parenthesised one in `P (x), y`.
ListNode* WithoutLeadingGap(ListNode* arguments) {
    // Lists start with the last argument, so the leading gap is the final node. Holding the
    // address of the link lets a list that is only a gap become null without a special case.
    ListNode** first = &arguments;
    while (*first != nullptr && (*first)->next != nullptr) first = &(*first)->next;
    if (*first != nullptr && (*first)->value->value.type == kMissingArgumentType) *first = nullptr;
    return arguments;
}

int16_t AskAboutImplicitCall(moxParser& parser, const char* name) {
    const ImplicitCallHook& hook = parser.implicitCall;
    // Without a hook the answer is a refusal, which CompileUnknownFunctionCall turns into an
    // unknown function error.
    if (hook.callback == nullptr) return MOX_IMPLICIT_CALL_REFUSED;

    // The callback may call back into the engine, where entries such as GENFPX find the compile
    // through the current instance.
    SetCurrentInstance(&parser.instance);
    if (!hook.withContext) return reinterpret_cast<MOXIMPLICITCALLPROC>(hook.callback)(name);
    const int16_t answer = reinterpret_cast<MOXIMPLICITCALLPROCEX>(hook.callback)(parser.context.handle(), name);
    parser.context.raisePendingError();
    return answer;
}

/// Pushes the command line of an implicit call: its one String argument, or nothing.
void EmitCommandLine(moxParser& parser, const MemberNode& call) {
    if (call.arguments == nullptr || IsEmptyParentheses(call.arguments)) {
        // A String slot takes the place of the command line, so something is pushed for
        // RUN_IMPLICIT in this case too.
        EmitResultSlot(parser, TypeCode::String);
        return;
    }

    const std::string& kind = MessageWord(parser, TextId::ImplicitCallTo);
    ExpressionNode& argument = *call.arguments->value;
    if (VarTypeOf(DeclaredTypeOf(argument.value)) != VarType::String) {
        parser.diagnostics.report(Error::ParameterTypeMismatch, 1, kind, call.name);
    } else if (call.arguments->next != nullptr) {
        parser.diagnostics.report(Error::TooManyArguments, kind, call.name);
    } else {
        ReattachCode(parser, argument);
        EmitValueReference(parser, argument.value);
    }
}

/// The host may take an unknown name for another script, whose Main is then run.
void CompileUnknownFunctionCall(moxParser& parser, const MemberNode& call) {
    const int16_t answer = AskAboutImplicitCall(parser, call.name.data());
    // Only these two answers accept the call; whatever else the host returns counts as a refusal.
    if (answer != MOX_IMPLICIT_CALL && answer != MOX_IMPLICIT_CALL_WARNING) {
        parser.diagnostics.report(Error::UnknownFunction, call.name);
        return;
    }
    // The warning does not stop the call from being compiled.
    if (answer == MOX_IMPLICIT_CALL_WARNING) parser.diagnostics.report(Error::ImplicitCall, call.name);

    const uint16_t script = parser.image.AddExternalScript(call.name);
    EmitCommandLine(parser, call);
    parser.code.emit(Op::RUN_IMPLICIT, script);
    parser.code.emit(Op::RESTORE_CMD);
}

/// An application dialog is called with assignments to its fields, or with a record of its type.
void CompileDialogCall(moxParser& parser, moxVarSymbol& hiddenRecord, const MemberNode& call) {
    // The head of the list is the last argument, and its dialogField flag alone decides between
    // field assignments and a record.
    const ExpressionNode* last = call.next == nullptr && call.arguments != nullptr ? call.arguments->value : nullptr;
    if (last != nullptr && last->dialogField)
        return CompileDialogFieldAssignments(parser, hiddenRecord, call.arguments);

    // Only a plain variable of the dialog's own record type will do: one argument, one link in its
    // chain, and no enclosing record. The order of the tests matters, as each guards the pointers
    // that the next ones follow.
    const bool isRecordVariable = last != nullptr && call.arguments->next == nullptr && last->value.flags.reference &&
                                  last->value.chain->next == nullptr && last->value.type == hiddenRecord.type &&
                                  last->value.chain->record == nullptr;
    if (!isRecordVariable) return parser.diagnostics.report(Error::InvalidSystemDialogCall);
    EmitDialogSetValues(parser, static_cast<moxVarSymbol&>(*last->value.chain->symbol));
}

void CompileCallReference(moxParser& parser, ParserValue& reference) {
    Link spare;
    const Links links = BuildReferenceLinks(parser, reference.chain, spare);
    Link& last = links.back();
    if (last.kind != LinkKind::Call && last.kind != LinkKind::LateBound) {
        parser.diagnostics.report(Error::InvalidProcedureCall);
        return;
    }
    // The suffix is replaced before the chain is emitted, because CheckCallResult and
    // ProcedureKindText take NoValue for a call statement. The written suffix is kept for the
    // comparison below.
    const TypeHandle suffix = std::exchange(last.node->suffixType, TypeCode::NoValue);
    // A late-bound call has no declared type to compare with. A conflict is reported, but the call
    // is still emitted.
    if (last.kind == LinkKind::Call && suffix != TypeCode::None && suffix != last.type) {
        parser.diagnostics.report(Error::FunctionTypeConflict, last.node->name);
    }

    if (!EmitReferenceChain(parser, links, reference)) return;
    if (last.kind == LinkKind::LateBound) return EmitLateBoundCall(parser, last);
    // The result of a function called as a statement is used by nobody and must not stay behind.
    DiscardResult(parser, last, reference);
}

ProcRecord* FindBuiltinRecord(moxSymbol* symbol, BuiltinId builtin) {
    if (symbol == nullptr || symbol->procChain() == nullptr) return nullptr;
    for (ProcRecord& record : *symbol->procChain()) {
        // Several records can share a name, so the routine number picks the right one.
        if (record.isBuiltin() && record.routineNumber == static_cast<uint16_t>(builtin)) return &record;
    }
    return nullptr;
}

}  // namespace

ParserValue CompileBuiltinCall(moxParser& parser, BuiltinId builtin, std::initializer_list<ExpressionNode*> arguments) {
    MemberNode call{.name = FindBuiltin(builtin).name};
    call.symbol = FindRegisteredProc(parser.instance, call.name);
    call.record = FindBuiltinRecord(call.symbol, builtin);
    // This must end the compile, as the next line reads the record.
    if (call.record == nullptr) parser.diagnostics.fatal(Error::Internal);
    // With another suffix type, CheckCallResult would refuse a builtin that has no result as a Sub
    // used as a function.
    if (call.record->resultType.is(TypeCode::NoValue)) call.suffixType = TypeCode::NoValue;
    // Each node goes in front of the list, so a, b, c becomes c, b, a, the order that the other
    // methods expect.
    for (ExpressionNode* argument : arguments) call.arguments = MakeListNode(parser, argument, call.arguments);

    // The reference points to a local node, so it has to be compiled into a value before this
    // method returns.
    ParserValue result = MakeReference(&call);
    CompileReferenceValue(parser, result);
    return result;
}

bool MergeCallArguments(moxParser& parser, ParserValue& reference, ListNode* arguments) {
    MemberNode& call = *LastMember(reference.chain);
    ListNode* group = call.arguments;
    if (group == nullptr) {
        call.arguments = arguments;
        return true;
    }

    // Parentheses behind the name are those of the first argument; only Call takes them for the list.
    if (arguments == nullptr && IsEmptyParentheses(group)) return true;
    // The group must hold exactly one argument: `P (x, y)` and `P (), y` without Call are syntax
    // errors.
    if (group->value == nullptr || group->next != nullptr) {
        parser.diagnostics.report(Error::Syntax);
        return false;
    }
    // For `P (x), y` the arguments arrive as y and a gap. The gap is dropped and x joined behind
    // y, which makes x the first argument of a list that runs backwards.
    call.arguments = JoinLists(WithoutLeadingGap(arguments), group);
    // The joined list still holds this operand's node, so evaluating it here changes the argument
    // in place.
    return EvaluateParenthesised(parser, *group->value);
}

void CompileCallStatement(moxParser& parser, ParserValue reference) {
    const Error status = CompileMemberAccess(parser, reference, kCallAccess);
    if (status == Error::AlreadyReported) return;

    const MemberNode& first = *reference.chain;
    if (Failed(status)) {
        // Only a bare name can be offered to the host as another script; an unresolved name with
        // members behind it is a syntax error.
        if (first.next != nullptr) return parser.diagnostics.report(Error::CallSyntax);
        return CompileUnknownFunctionCall(parser, first);
    }

    auto& symbol = static_cast<moxVarSymbol&>(*first.symbol);
    // The name of a dialog resolves to its hidden record variable, which this flag tells apart
    // from other symbols.
    if (symbol.has(var_flag::kHiddenDialog)) return CompileDialogCall(parser, symbol, first);
    CompileCallReference(parser, reference);
}

}  // namespace kx::compiler
