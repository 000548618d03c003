// Implicit conversions: at compile time for constants, by conversion opcodes for everything else.
#include "engine/compiler/codegen/conversions.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/operator_table.h"

namespace kx::compiler {
namespace {

// A ClassObject handle made from the type code alone. ConvertValue lets a source of exactly this
// type become any object type without a class check or an instruction.
constexpr TypeHandle kNothingType = TypeCode::ClassObject;

/// Text and numbers never convert into each other by themselves; a Date does become text.
bool IsImplicit(VarType source, VarType target) {
    if (target == VarType::Null) return false;
    if (source == VarType::String) return !IsNumeric(target) && target != VarType::Empty;
    // Long to String fails here and Date to String passes, while Long to Double is accepted by the
    // first test alone.
    return target != VarType::String || !IsNumeric(source) || source == VarType::Date;
}

/// A number as another numeric type: the conversion's own routine, without the care that other variants need.
std::optional<Error> ConvertNumberInPlace(moxParser& parser, ParserValue& value, VarType target) {
    // An empty result means that the pair was not handled and the general conversion has to try.
    // An Error, None included, is final.
    const VarType source = value.constant.varType();
    if (!IsNumeric(source) || !IsNumeric(target) || source == target) return std::nullopt;
    const OperatorRow* row = ConversionRow(target);
    const TypedRoutine routine = row != nullptr ? row->cell(source).routine : nullptr;
    if (routine == nullptr) return std::nullopt;

    Variant converted = Variant::ofType(target);
    // The routine has the shape of a two-operand operator, so the constant is passed for both
    // operands. `value` is replaced only after success, so a failure leaves it as it was.
    const Error status = routine(parser.context, converted, value.constant, value.constant);
    if (Failed(status)) return status == Error::TypeMismatch ? Error::CannotConvert : status;
    value = MakeConstantVariant(parser, converted);
    return Error::None;
}

// Numbers take the direct routine, everything else the general variant conversion. The result may
// own text, so a scoped variant holds it while MakeConstantVariant takes its own copy. A type
// mismatch comes back as CannotConvert; other errors pass through unchanged.
Error ConvertConstantInPlace(moxParser& parser, ParserValue& value, VarType target) {
    if (const std::optional<Error> status = ConvertNumberInPlace(parser, value, target)) return *status;
    ScopedVariant converted{parser.context};
    const Error status = _MOXVARIANTCHANGETYPE(parser.context, converted, value.constant, target);
    if (Failed(status)) return status == Error::TypeMismatch ? Error::CannotConvert : status;
    value = MakeConstantVariant(parser, converted);
    return Error::None;
}

/// Emits an instruction that reads the storage of `value` and leaves a value of its own.
void EmitReading(moxParser& parser, ParserValue& value, Op opcode, TypeHandle result) {
    EmitConstant(parser, value);
    // The storage stays locked while the opcode reads it. The unlock is given the result of the
    // lock, so the two must stay paired around the instruction.
    const bool locked = EmitLockValue(parser, value, kLockForUse);
    parser.code.emit(opcode);
    EmitUnlock(parser, locked);
    value.type = result;
}

// A class that derives from the target needs no instruction, only the new type. Otherwise the flag
// test decides whether CVT_OBJ2OBJ may do it at run time. On an error the value keeps its old
// type.
Error ConvertBetweenClasses(moxParser& parser, ParserValue& value, TypeHandle target) {
    const uint16_t sourceClass = value.type.number;
    if (!ClassDerivesFrom(parser.instance, sourceClass, target.number)) {
        if (!TestCommonBaseFlag0080(parser.instance, sourceClass, target.number)) return Error::InvalidObjectAssignment;
        parser.code.emit(Op::CVT_OBJ2OBJ, sourceClass, target.number);
    }
    value.type = target;
    return Error::None;
}

// Handles the pairs that involve objects itself and leaves the rest to CoerceToVarType. That call
// returns directly, since it sets the type of the value on its own and may leave a constant, which
// the assignment at the end must not touch.
Error ConvertValue(moxParser& parser, ParserValue& value, TypeHandle source, TypeHandle target) {
    const VarType sourceType = VarTypeOf(source);
    const VarType targetType = VarTypeOf(target);

    if (targetType == VarType::Object && sourceType == VarType::Object) {
        if (source != kNothingType) return ConvertBetweenClasses(parser, value, target);
    } else if (targetType == VarType::Object && sourceType == VarType::Variant) {
        parser.code.emit(Op::CVT_V2OBJ, target.number);
    } else if (targetType == VarType::Variant && sourceType == VarType::Object) {
        EmitConstant(parser, value);
        parser.code.emit(Op::CVT_OBJ2V, source.number);
    } else if (targetType == VarType::Invalid) {
        return Error::CannotConvert;
    } else {
        NoteReleaseEntry(parser);
        return CoerceToVarType(parser, value, targetType);
    }
    value.type = target;
    return Error::None;
}

/// Gives code to a value that has none because it holds nothing: Empty, Null or an omitted argument.
Error EmitValueless(moxParser& parser, ParserValue& value, VarType source, VarType target) {
    // Null can only become a Variant. Empty and an omitted argument can also become the zero value
    // of another type.
    if (source == VarType::Null && target != VarType::Variant) return Error::CannotConvert;

    EmitConstant(parser, value);
    // The type is set before the lookup below, which finds the zero instruction by it. A target
    // without an entry there gets NULL_STRING.
    value.type = DeclaredTypeOf(target);
    if (source == VarType::Null) {
        parser.code.emit(Op::NULL_V);
    } else if (source == VarType::Missing && target == VarType::Variant) {
        EmitPushInteger(parser, static_cast<int>(VarType::Missing));
    } else {
        const ValueOps* ops = ValueOpsOf(value.type);
        parser.code.emit(ops != nullptr ? ops->pushZero : Op::NULL_STRING);
    }
    return Error::None;
}

}  // namespace

// A cell without an opcode changes only the type, because the value already has the right form on
// the stack.
void EmitOperatorOpcode(moxParser& parser, ParserValue& operand, const OperatorCell& cell) {
    operand.type = DeclaredTypeOf(cell.resultType);
    if (!cell.hasOpcode) return;

    const bool locked = EmitLockValue(parser, operand, kLockForUse);
    parser.code.emit(cell.opcode);
    // The operand is made anew as plain code, which drops what it was before, but it keeps its
    // position so that the code still starts where the operand did.
    operand = MakeCodeValue(operand.type, operand.position);
    // The slot number is an operand of the instruction and must directly follow the opcode. A
    // String result also remembers its temporary in the value; for other types a release entry is
    // noted instead.
    if (cell.takesTemporary) {
        const int temporary = AllocTemporary(parser, operand.type);
        parser.code.emitWord(temporary);
        if (cell.resultType == VarType::String) {
            operand.temporary = temporary;
        } else {
            NoteReleaseEntry(parser);
        }
    }
    EmitUnlock(parser, locked);
}

// The checks run from cheap to costly: same type, forbidden pair, values that hold nothing,
// constants, and last the conversion table. A value that already has the target type is returned
// without new code, even if it is still a pending reference.
Error CoerceToVarType(moxParser& parser, ParserValue& value, VarType target) {
    MarkOperandUsed(parser, value);
    const VarType source = VarTypeOf(DeclaredTypeOf(value));
    if (source == target) return Error::None;
    if (!IsImplicit(source, target)) return Error::CannotConvert;
    if (source == VarType::Empty || source == VarType::Null || source == VarType::Missing) {
        return EmitValueless(parser, value, source, target);
    }

    // A constant bound for Variant gets its code first and then takes the opcode path. For other
    // targets it stays a constant and is converted at compile time.
    if (target == VarType::Variant) EmitConstant(parser, value);
    if (value.flags.constant) return ConvertConstantInPlace(parser, value, target);

    // The row is chosen by the target and the cell by the source, so Integer to Double is the
    // Integer cell of the Double row.
    const OperatorRow* row = ConversionRow(target);
    if (row == nullptr || !row->cell(source).isValid()) return Error::CannotConvert;
    EmitOperatorOpcode(parser, value, row->cell(source));
    NoteReleaseEntry(parser);
    return Error::None;
}

void CoerceValue(moxParser& parser, ParserValue& value, TypeHandle target, Coercion use) {
    MarkOperandUsed(parser, value);
    // Taken before any conversion, so that the message at the end can name the original type
    // although the value has been reset by then.
    const TypeHandle source = DeclaredTypeOf(value);
    if (source == target || source == TypeCode::Unconverted || target.is(TypeCode::Any)) return;
    if (source.is(TypeCode::Adt) && source.base() == target.base()) return;

    if (source == TypeCode::String && target == source.with(TypeHandle::kByValue)) {
        return EmitReading(parser, value, Op::DEREF_DESCR, target);
    }
    if (use == Coercion::Condition && target == TypeCode::Truth) {
        if (source == TypeCode::Variant) return EmitReading(parser, value, Op::OP_CVT_V_I_FORIF, target);
        // Null counts as false in a condition. This has to come before ConvertValue, which refuses
        // Null for targets other than Variant.
        if (source == TypeCode::Null) {
            value = MakeIntegerConstant(0);
            return;
        }
    }

    const Error status = ConvertValue(parser, value, source, target);
    if (!Failed(status)) return;
    ResetConstantValue(value);
    parser.diagnostics.reportFirst(status, TypeDisplayName(parser, source), TypeDisplayName(parser, target));
}

// A converted constant is still without code: Integer 5 wanted as Long becomes the Long constant
// 5, and only the second call puts it on the stack.
void EmitValueAs(moxParser& parser, ParserValue& value, TypeHandle target) {
    CoerceValue(parser, value, target);
    EmitConstant(parser, value);
}

// The code must be back at the end of the buffer first, because a conversion instruction works on
// the value that was pushed last.
void EmitNodeAs(moxParser& parser, ExpressionNode& node, TypeHandle target) {
    ReattachCode(parser, node);
    EmitValueAs(parser, node.value, target);
}

// Works on a copy, so the caller's value keeps its type. Empty counts as 0. Text is refused by
// IsImplicit and reported as `failure`. The second test of the flag catches a value that turned
// into code during the conversion.
std::optional<int16_t> ConvertConstant(moxParser& parser, ParserValue value, Error failure) {
    if (value.flags.constant && value.constant.is(VarType::Empty)) return 0;
    if (!value.flags.constant || Failed(CoerceToVarType(parser, value, VarType::Integer)) || !value.flags.constant) {
        parser.diagnostics.report(failure);
        return std::nullopt;
    }
    return Load<int16_t>(&value.constant.value);
}

}  // namespace kx::compiler
