// The assignment statements. The source is evaluated before the target's subscripts, and the store finds the address
// on top of the value.
#include "engine/compiler/codegen/assignment.h"

#include "engine/compiler/codegen/arguments.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/dialog_records.h"
#include "engine/compiler/codegen/late_bound_calls.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/operators.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {
namespace {

// Compiles the assignment statements, from a plain store to the text statements.
// CompileObjectAssignment binds the target for a store, turns aside what is really a method call,
// a procedure call, a dialog field or a copy of one record over another, and hands the rest to
// CompileAssignment, which picks the store by the last link of the target's chain. LSet, RSet and
// Mid on text go through CompileTextStatement, which resolves the target itself and so must get it
// unbound. Errors go to the parser's diagnostics and end the statement; callers of the public
// functions get no status back.
constexpr std::string_view kAssignMethod = ".=";
constexpr std::string_view kReversedAssignMethod = ".REV=";

// The cast is unchecked, so the chain and its first symbol must both be there.
moxVarSymbol& FirstSymbol(const ParserValue& reference) {
    return static_cast<moxVarSymbol&>(*reference.chain->symbol);
}

// ---- Stores ----

/// Pushes the source as a value for a target of type `type`.
bool EmitSource(moxParser& parser, ExpressionNode& source, TypeHandle type) {
    // A data type value is not converted: it fits only a target of the same base type.
    if (source.value.type.is(TypeCode::Adt) && source.value.type.base() != type) {
        parser.diagnostics.report(Error::TypeMismatch);
        return false;
    }
    // A fixed-length string also takes its source as a plain String; the store that follows is
    // chosen by the real type.
    EmitNodeAs(parser, source, type.isString() ? TypeCode::String : type);
    return true;
}

void StoreIntoStorage(moxParser& parser, Links links, ParserValue& target, ExpressionNode& source, TypeHandle type) {
    // Only Me on its own is refused. In `Me.x = 1` the chain has a further link, and the store
    // goes on.
    if (links.size() == 1 && FirstSymbol(target).has(var_flag::kMe)) {
        return parser.diagnostics.report(Error::MeIsReadOnly);
    }
    if (type.isObject() && TestClassFlag(parser.instance, type.number, MOX_CLASS_NO_SET)) {
        return parser.diagnostics.report(Error::SetUnsupported);
    }
    // If the source fails, the chain is not emitted, and if either fails there is no store.
    if (!EmitSource(parser, source, type) || !EmitReferenceChain(parser, links, target)) return;

    // The lock must be in place before the store and be released after it. `locked` carries the
    // outcome to EmitUnlock, so that a store without a lock, such as that of an object, gets no
    // release.
    const bool locked = !type.isObject() && EmitLockTwoValues(parser, target, source.value, kLockForUse);
    EmitStoreByType(parser, type);
    EmitUnlock(parser, locked);
}

// Writing a property is a call, so the source is not pushed here. It hangs on the member's node,
// and must do so before the chain is emitted, because that is what compiles the call.
void StoreIntoProperty(moxParser& parser, Links links, ParserValue& target, ExpressionNode& source) {
    MemberNode& property = *links.back().node;
    if (!IsPropertyWrite(*property.record)) {
        return parser.diagnostics.reportFirst(Error::AssignmentToFunction, property.name);
    }
    property.assignedValue = &source;
    property.suffixType = TypeCode::NoValue;
    if (EmitReferenceChain(parser, links, target)) DiscardResult(parser, links.back(), target);
}

/// The write routine takes the address of the value.
void StoreIntoDataTypeMember(moxParser& parser, Links links, ParserValue& target, ExpressionNode& source) {
    const Link& member = links.back();
    if (!EmitSource(parser, source, member.type)) return;
    // The text goes into a temporary of the member's own type first. The address is pushed twice:
    // the store uses up the first, and the second is what the write routine gets.
    if (member.type.is(TypeCode::FixedString)) {
        const int padded = AllocTemporary(parser, member.type);
        EmitPushTempAddress(parser, member.type, padded);
        EmitStoreByType(parser, member.type);
        EmitPushTempAddress(parser, member.type, padded);
    } else if (member.type != TypeCode::String) {
        // Any other value gives way to its address, while a plain String goes on just as
        // EmitSource left it.
        EmitValueReference(parser, source.value);
    }

    member.node->assignedValue = &source;
    if (EmitReferenceChain(parser, links, target)) {
        EmitDataTypeCall(parser, member.ownerType, moxAdtProcSymbol::kWriteMember);
    }
}

// The member's type is not known while compiling, so the value travels as a Variant. EmitSource
// therefore refuses a data type value here, and `wantsObject` tells the store whether the
// statement was a Set.
void StoreIntoLateBoundMember(moxParser& parser, Links links, ParserValue& target, ExpressionNode& source) {
    if (EmitSource(parser, source, TypeCode::Variant) && EmitReferenceChain(parser, links, target)) {
        EmitLateBoundStore(parser, links.back(), target.flags.wantsObject);
    }
}

/// LSet copies as many bytes of one record over another as the smaller has.
void CompileRecordCopy(moxParser& parser, ParserValue target, ExpressionNode& source) {
    const TypeHandle sourceType = source.value.type;
    if (!sourceType.isRecord() || sourceType.isArray()) {
        parser.diagnostics.report(Error::ParameterTypeMismatch, 2, MessageWord(parser, TextId::Statement), "LSET");
        return;
    }

    moxProcSymbol& from = *NamedType(parser, sourceType);
    moxProcSymbol& to = *NamedType(parser, target.type);
    EmitTypeDescriptor(parser, from);
    EmitTypeDescriptor(parser, to);
    // Bytes copied into or out of such members would forge references, or share one.
    if (from.storageFlags != 0 || to.storageFlags != 0) return parser.diagnostics.report(Error::LsetOfOwningRecord);

    Link spare;
    const Links links = BuildReferenceLinks(parser, target.chain, spare);
    // A property or other member without storage of its own can't take a partial copy, so it gets
    // an ordinary assignment with the usual type checks.
    if (!links.back().isStorage()) return CompileAssignment(parser, target, source);
    ReattachCode(parser, source);
    MarkOperandUsed(parser, source.value);
    // Relabelling the source with the smaller record makes both the push and the store move that
    // many bytes. With a source of 20 bytes and a target of 12, the target's type is used and 12
    // are copied; with equal sizes the source's type stays.
    source.value.type = to.size < from.size ? target.type : sourceType;
    StoreIntoStorage(parser, links, target, source, source.value.type);
}

// ---- What else `a = b` can mean ----

void CallMethodAsStatement(moxParser& parser, ParserValue object, std::string_view method, ExpressionNode* argument) {
    // The call is added to the chain itself, which the copy in `object` shares with the caller.
    // Afterwards the caller's chain names the method too, and no longer the bare object.
    MemberNode* call = NewMemberNode(parser, method);
    call->arguments = MakeListNode(parser, argument);
    LastMember(object.chain)->next = call;
    CompileCallStatement(parser, object);
}

// Returns true when the statement has been dealt with, and false when it should be tried as
// another kind of assignment.
bool CompileOperatorAssignment(moxParser& parser, ParserValue& target, ExpressionNode* source) {
    if (IsObjectOperand(target)) {
        // A property that can be written is, unless the object it holds has an assignment of its own.
        const ProcRecord* record = LastMember(target.chain)->record;
        if (record != nullptr && IsPropertyWrite(*record) && !HasMember(parser, target.type, kAssignMethod))
            return false;
        CallMethodAsStatement(parser, target, kAssignMethod, source);
        return true;
    }

    const ParserValue& object = source->value;
    // A constant is turned down before the source's method could be called with it.
    if (FirstSymbol(target).kind == SymbolKind::Constant) return false;
    if (!object.flags.reference || !IsObjectOperand(object)) return false;
    // With an Integer x and an object obj, `x = obj` becomes a call of obj's `.REV=` with x as its
    // argument.
    target.flags.argument = true;
    if (ResolveTargetInPlace(parser, target)) {
        CallMethodAsStatement(parser, object, kReversedAssignMethod, MakeExpressionNode(parser, target));
    }
    // A target that failed to resolve counts as dealt with too, so the caller does not go on with
    // it.
    return true;
}

/// `P (x) = y` calls P with the comparison `x = y`.
void CompileComparisonCall(moxParser& parser, ParserValue target, ListNode* group, ExpressionNode& source,
                           ListNode* further) {
    MemberNode& call = *LastMember(target.chain);
    // Just one operand can be compared: `P = y` and `P (x, z) = y` both end here.
    if (group == nullptr || group->next != nullptr)
        return parser.diagnostics.report(Error::AssignmentToFunction, call.name);
    if (group->value == nullptr) return parser.diagnostics.report(Error::LetSyntax);

    ExpressionNode& operand = *group->value;
    ReattachCode(parser, operand);
    ReattachCode(parser, source);
    const ParserValue comparison = CompileBinaryExpression(parser, RowOf(Operator::Equal), operand.value, source.value);
    // The comparison replaces the parenthesised operand, and the values after the comma join it:
    // `P (x) = y, z` calls P with two arguments.
    call.arguments = JoinLists(further, MakeListNode(parser, MakeExpressionNode(parser, comparison)));
    CompileCallStatement(parser, target);
}

// True when the last member has a procedure record and nothing before it is an object. The loop
// stops short of the last node, whose own type doesn't matter; a member reached through an object
// stays a property store.
bool IsPlainProcedure(const ParserValue& target) {
    const MemberNode* node = target.chain;
    for (; node->next != nullptr; node = node->next) {
        if (ElementType(*node).isObject()) return false;
    }
    return node->record != nullptr;
}

/// `dialog.field = value, .other = value` is short for a call of the dialog.
void CompileDialogFieldStore(moxParser& parser, const ParserValue& target, ExpressionNode* source, ListNode* further) {
    const MemberNode* field = target.chain->next;
    // Exactly one field must follow the dialog, so `dialog = v` and `dialog.a.b = v` are both
    // refused.
    if (field == nullptr || field->next != nullptr) return parser.diagnostics.report(Error::LetSyntax);
    source->name = field->name;
    source->dialogField = true;
    CompileDialogFieldAssignments(parser, FirstSymbol(target), JoinLists(further, MakeListNode(parser, source)));
}

// ---- LSet, RSet and Mid ----

/// The builtins that do one of these statements for each type of target.
struct TextStatement {
    BuiltinId ofString;
    BuiltinId ofFixedString;
    BuiltinId ofVariant;
};

// An empty chain counts as plain. `lateBound` is tested first, so the symbol of such a node is not
// read.
bool IsPlainStorage(const MemberNode* chain) {
    for (; chain != nullptr; chain = chain->next) {
        if (chain->lateBound || chain->symbol->kind == SymbolKind::ExternalRoutine) return false;
    }
    return true;
}

/// `positions` are the Integers that go between the target and the source; null entries are left out.
void CompileTextStatement(moxParser& parser, const TextStatement& builtins, ParserValue target,
                          std::initializer_list<ExpressionNode*> positions, ExpressionNode& source) {
    if (!ResolveTargetInPlace(parser, target)) return;
    // A procedure or builtin called by name gives a value, not storage: writing into it would change nothing.
    const MemberNode* first = target.chain;
    if (first != nullptr && first->next == nullptr && first->symbol != nullptr &&
        first->symbol->kind == SymbolKind::ExternalRoutine) {
        return parser.diagnostics.report(Error::CompileTypeMismatch);
    }
    const TypeHandle type = target.type;
    if (type.isArray() || (!type.isString() && type != TypeCode::Variant)) {
        return parser.diagnostics.report(Error::CompileTypeMismatch);
    }
    if (target.flags.constant) return parser.diagnostics.report(Error::AssignmentToConstant);

    BuiltinId builtin = type == TypeCode::Variant ? builtins.ofVariant : builtins.ofString;
    ExpressionNode argument{.value = target, .parameterType = type.isString() ? TypeCode::String : type};
    // Fixed-length text in plain storage is changed in place, so the builtin gets its address and
    // the type's number. Behind a late-bound member or a routine it is handled as a String,
    // through the reference argument below.
    if (type.is(TypeCode::FixedString) && IsPlainStorage(target.chain)) {
        builtin = builtins.ofFixedString;
        CompileReferenceAddress(parser, target);
        EmitPushInteger(parser, type.number);
    } else if (Failed(CompileReferenceArgument(parser, argument, CopyBack::Wanted))) {
        return;
    }

    for (ExpressionNode* position : positions) {
        if (position != nullptr) EmitNodeAs(parser, *position, TypeCode::Integer);
    }
    EmitNodeAs(parser, source, TypeCode::String);
    parser.code.emit(Op::PUSH_CONTEXT);
    EmitBuiltinCall(parser, builtin);
    // The copy-back has to follow the call, since it takes what the builtin left in the temporary.
    parser.code.emitBytes(argument.copyBack);
}

}  // namespace

void CompileAssignment(moxParser& parser, ParserValue target, ExpressionNode& source) {
    // An object needs Set: `Let x = obj` stops here.
    if (!target.flags.wantsObject && DeclaredTypeOf(source.value) == TypeCode::ClassObject) {
        return parser.diagnostics.reportFirst(Error::InvalidObjectAssignment);
    }
    if (FirstSymbol(target).kind == SymbolKind::Constant) return parser.diagnostics.report(Error::AssignmentToConstant);
    if (target.type.isArray())
        return parser.diagnostics.report(Error::MissingSubscripts, LastMember(target.chain)->name);

    Link spare;
    const Links links = BuildReferenceLinks(parser, target.chain, spare);
    // Only the last link decides: in `a.b.c = 1` it is the kind of c, while a and b just lead to
    // it.
    switch (links.back().kind) {
        case LinkKind::Variable:
        case LinkKind::Field: return StoreIntoStorage(parser, links, target, source, target.type);
        case LinkKind::Call: return StoreIntoProperty(parser, links, target, source);
        case LinkKind::DataTypeMember: return StoreIntoDataTypeMember(parser, links, target, source);
        case LinkKind::LateBound: return StoreIntoLateBoundMember(parser, links, target, source);
    }
}

void CompileObjectAssignment(moxParser& parser, ParserValue target, ExpressionNode* source, ListNode* further,
                             AssignmentForm form) {
    // Kept from before the binding, because CompileLsetRset resolves its target itself.
    const ParserValue unbound = target;
    // Binding a procedure drops its empty parentheses.
    ListNode* const lastGroup = LastMember(target.chain)->arguments;
    if (Failed(CompileMemberAccess(parser, target, kStoreAccess, DeclaredTypeOf(source->value)))) return;

    const moxVarSymbol& first = FirstSymbol(target);
    // `Set p = obj` is refused for a parameter p, but `Set p.x = obj` and `Set p(1) = obj` store
    // elsewhere and go on.
    const bool isWholeVariable = target.chain->next == nullptr && target.chain->arguments == nullptr;
    if (target.flags.wantsObject && first.kind == SymbolKind::Parameter && isWholeVariable) {
        return parser.diagnostics.report(Error::SetOfParameter);
    }
    // Let and Set skip both readings, so `Let P (x) = y` never becomes a call of P.
    if (form == AssignmentForm::Implicit) {
        if (further == nullptr && CompileOperatorAssignment(parser, target, source)) return;
        if (IsPlainProcedure(target)) return CompileComparisonCall(parser, target, lastGroup, *source, further);
    }
    if (first.has(var_flag::kHiddenDialog)) return CompileDialogFieldStore(parser, target, source, further);
    // The forms that accept values after a comma have returned by now.
    if (further != nullptr) return parser.diagnostics.report(Error::LetSyntax);

    if (form == AssignmentForm::RecordCopy && target.type.isRecord() && !target.type.isArray()) {
        return CompileRecordCopy(parser, target, *source);
    }
    if (form == AssignmentForm::RecordCopy && source->value.type.isObject()) {
        // Over anything but a record, an object that a reference names stands for its default member. Nothing and a
        // New object are no reference, and go on as objects, which no text can take.
        if (source->value.flags.reference && Failed(CompileMemberAccess(parser, source->value, kReadAccess))) return;
        return CompileLsetRset(parser, unbound, source, Justification::Left);
    }
    CompileAssignment(parser, target, *source);
}

void CompileLsetRset(moxParser& parser, ParserValue target, ExpressionNode* source, Justification side) {
    static constexpr TextStatement kLSet{BuiltinId::LSet, BuiltinId::LSetFixed, BuiltinId::LSetVariant};
    static constexpr TextStatement kRSet{BuiltinId::RSet, BuiltinId::RSetFixed, BuiltinId::RSetVariant};
    CompileTextStatement(parser, side == Justification::Left ? kLSet : kRSet, target, {}, *source);
}

void CompileMidAssignment(moxParser& parser, ParserValue target, ExpressionNode* start, ExpressionNode* length,
                          ExpressionNode* source) {
    static constexpr TextStatement kWithLength{BuiltinId::MidAssign, BuiltinId::MidAssignFixed,
                                               BuiltinId::MidAssignVariant};
    static constexpr TextStatement kToTheEnd{BuiltinId::MidAssign2, BuiltinId::MidAssign2Fixed,
                                             BuiltinId::MidAssign2Variant};
    // A null length is left out of the pushed values, which is why it needs a builtin of its own:
    // `Mid(s, 3) = t` passes one Integer, `Mid(s, 3, 2) = t` two.
    CompileTextStatement(parser, length != nullptr ? kWithLength : kToTheEnd, target, {start, length}, *source);
}

}  // namespace kx::compiler
