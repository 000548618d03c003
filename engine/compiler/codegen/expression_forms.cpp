// The expressions that have a syntax of their own: New, TypeOf, Is, Len, Abs, the array bounds, and keyword functions.
#include "engine/compiler/codegen/expression_forms.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

bool IsObjectValue(const ParserValue& value) {
    return VarTypeOf(DeclaredTypeOf(value)) == VarType::Object;
}

moxClassSymbol* FindClass(moxParser& parser, std::string_view name) {
    moxProcSymbol* type = FindTypeSymbol(parser.instance, name);
    moxClassSymbol* found = type != nullptr ? type->as<moxClassSymbol>() : nullptr;
    if (found == nullptr) parser.diagnostics.report(Error::NotAClass, name);
    return found;
}

bool AreRelated(moxParser& parser, uint16_t first, uint16_t second) {
    return ClassDerivesFrom(parser.instance, first, second) || ClassDerivesFrom(parser.instance, second, first);
}

ParserValue DecidedTypeTest(moxParser& parser, bool outcome) {
    parser.diagnostics.report(outcome ? Error::ConditionAlwaysTrue : Error::ConditionAlwaysFalse);
    ParserValue result = MakeIntegerConstant(outcome ? 1 : 0);
    result.type = TypeCode::Truth;
    return result;
}

/// Emits one side of Is as a bare object.
void EmitComparedObject(moxParser& parser, ParserValue& operand) {
    if (DeclaredTypeOf(operand) == TypeCode::Variant) {
        CoerceValue(parser, operand, TypeCode::ClassObject);
    } else if (!IsObjectValue(operand)) {
        parser.diagnostics.reportFirst(Error::InvalidObjectReference);
    }
    EmitConstant(parser, operand);
}

}  // namespace

ParserValue CompileNew(moxParser& parser, std::string_view className) {
    moxClassSymbol* created = FindClass(parser, className);
    if (created == nullptr) return MakeCodeValue(TypeCode::ClassObject, parser.code.emit(Op::PUSHZ4));

    if (!created->has(MOX_CLASS_NEW)) parser.diagnostics.report(Error::NewUnsupported);
    NoteReleaseEntry(parser);
    created->MarkReferenced();
    return MakeCodeValue(created->type, parser.code.emit(Op::NEW, created->number()));
}

ParserValue CompileTypeOf(moxParser& parser, ParserValue operand, std::string_view className) {
    operand.flags.wantsObject = true;
    if (operand.flags.reference && Failed(CompileMemberAccess(parser, operand, kReadAccess))) {
        MakeErrorValue(parser, operand);
    }
    moxClassSymbol* tested = FindClass(parser, className);
    if (tested == nullptr) return MakeIntegerConstant(0);

    const uint16_t declared = operand.type.number;
    if (IsObjectValue(operand)) {
        if (!AreRelated(parser, declared, tested->number())) return DecidedTypeTest(parser, false);
        if (declared == tested->number() && tested->has(MOX_CLASS_FINAL)) return DecidedTypeTest(parser, true);
    }

    EmitConstant(parser, operand);
    if (IsObjectValue(operand)) {
        if (GetClassSpecialMember(parser.instance, declared, SpecialMember::TypeOf) == nullptr) {
            parser.diagnostics.reportFirst(Error::TypeOfUnsupported);
        }
        parser.code.emit(Op::TYPEOF, declared, tested->number());
    } else if (operand.type == TypeCode::Variant) {
        parser.code.emit(Op::TYPEOFVAR, tested->number());
    } else {
        parser.diagnostics.reportFirst(Error::TypeMismatch);
    }
    tested->MarkReferenced();
    return MakeCodeValue(TypeCode::Truth, operand.position);
}

ParserValue CompileObjectComparison(moxParser& parser, ParserValue left, ParserValue right) {
    if (IsObjectValue(left) && IsObjectValue(right) && !AreRelated(parser, left.type.number, right.type.number)) {
        // As a first error this warning would silence the real errors that follow in the statement.
        if (!parser.diagnostics.statementFailed()) parser.diagnostics.report(Error::IncompatibleClasses);
    }

    const DetachedCode rightCode = DetachCode(parser, right);
    EmitComparedObject(parser, left);
    ReattachCode(parser, right, rightCode);
    EmitComparedObject(parser, right);
    parser.code.emit(Op::EQ_L);
    return MakeCodeValue(TypeCode::Integer, left.position);
}

ParserValue CompileNamedCall(moxParser& parser, std::string_view name, bool stringSuffix, ListNode* arguments) {
    ParserValue call = MakeReference(NewMemberNode(parser, name, stringSuffix ? TypeCode::String : TypeCode::None));
    call.chain->arguments = arguments;
    if (Failed(CompileMemberAccess(parser, call, kReadAccess))) {
        MakeErrorValue(parser, call);
    } else {
        CompileReferenceValue(parser, call);
    }
    return call;
}

ParserValue CompileLen(moxParser& parser, ParserValue operand) {
    const TypeHandle type = DeclaredTypeOf(operand);
    if (type == TypeCode::String || type == TypeCode::Variant) {
        if (operand.flags.constant) return MakeLongConstant(static_cast<int32_t>(operand.constant.text().size()));
        ListNode* argument = MakeListNode(parser, MakeExpressionNode(parser, operand));
        return CompileNamedCall(parser, type == TypeCode::String ? "len" : "_lenvar", false, argument);
    }
    if (operand.flags.reference) return MakeLongConstant(ValueSize(parser, type));

    parser.diagnostics.report(Error::LenNeedsVariable);
    return MakeLongConstant(0);
}

ParserValue CompileAbs(moxParser& parser, ListNode* arguments) {
    const bool ofVariant = arguments != nullptr && DeclaredTypeOf(arguments->value->value) == TypeCode::Variant;
    return CompileNamedCall(parser, ofVariant ? "_ABSVAR" : "ABS", false, arguments);
}

ParserValue CompileBoundCall(moxParser& parser, BuiltinId builtin, ParserValue array, ExpressionNode* dimension) {
    if (!array.flags.reference) {
        parser.diagnostics.reportFirst(Error::Syntax);
        MakeErrorValue(parser, array);
        return array;
    }

    const ParserValue result = MakeCodeValue(TypeCode::Integer, parser.code.position());
    if (!array.type.isArray()) {
        parser.diagnostics.report(Error::NotAnArray, array.chain->name);
        return result;
    }
    EmitResultSlot(parser, result.type);
    if (dimension != nullptr) {
        EmitNodeAs(parser, *dimension, TypeCode::Integer);
    } else {
        EmitPushInteger(parser, 1);
    }
    CompileReferenceAddress(parser, array);
    parser.code.emit(Op::PUSH_CONTEXT);
    EmitBuiltinCall(parser, builtin);
    return result;
}

void MakeErrorValue(moxParser& parser, ParserValue& value) {
    value = MakeCodeValue(TypeCode::Integer, EmitPushInteger(parser, 1));
}

}  // namespace kx::compiler
