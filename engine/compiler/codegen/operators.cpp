// Operators: folding, operator methods, and the typed opcodes with the conversions their operands need.
#include "engine/compiler/codegen/operators.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {
namespace {

// The operator table is indexed by VarType, so the declared type is translated first.
VarType OperandType(const ParserValue& value) {
    return VarTypeOf(DeclaredTypeOf(value));
}

// Without an Option Compare statement the comparison is binary.
CompareMode CompareModeOf(const moxParser& parser) {
    return parser.options.compare == OptionCompare::Text ? CompareMode::Text : CompareMode::Binary;
}

// The zero constant gives the caller a usable operand, so the rest of the expression can still be
// compiled.
ParserValue RefuseArray(moxParser& parser) {
    parser.diagnostics.reportFirst(Error::ArrayInExpression);
    return MakeLongConstant(0);
}

/// `result`, or the zero constant after reporting why the operator failed.
ParserValue Checked(moxParser& parser, const OperatorRow& row, Error status, const ParserValue& result) {
    // On failure `result` is dropped, whatever the operator left in it.
    if (!Failed(status)) return result;
    parser.diagnostics.report(status == Error::CannotConvert ? Error::CompileTypeMismatch : status, row.name);
    return MakeLongConstant(0);
}

// The conversion comes before EmitConstant, so that a constant enters the buffer in the type the
// opcode expects. If the conversion fails, the constant is not emitted.
Error EmitOperandAs(moxParser& parser, ParserValue& operand, VarType type) {
    const Error status = CoerceToVarType(parser, operand, type);
    if (!Failed(status)) EmitConstant(parser, operand);
    return status;
}

/// Leaves the result in `left`.
Error EmitBinaryOp(moxParser& parser, const OperatorRow& row, ParserValue& left, ParserValue& right) {
    // The type before any conversion is kept, because the order of the code below depends on
    // whether `left` still has to change.
    const VarType leftType = OperandType(left);
    const VarType type = row.selectType(leftType, OperandType(right));
    const OperatorCell& cell = row.cell(type, CompareModeOf(parser));
    // Refused before anything is converted, so a type without an opcode adds no code here.
    if (!cell.isValid()) return Error::InvalidArguments;

    // The right operand ends the buffer, so its conversion can simply be appended.
    if (const Error status = EmitOperandAs(parser, right, type); Failed(status)) return status;
    // The left operand must lie before the right one. If it is a constant without code, or still
    // needs a conversion, the right code is moved out of the way: with L and R in the buffer, R is
    // detached, L is converted, and R is put back behind it. If `left` has code of the right type,
    // both are in place already.
    if (!left.hasCode() || leftType != type) {
        const DetachedCode rightCode = DetachCode(parser, right);
        if (const Error status = EmitOperandAs(parser, left, type); Failed(status)) return status;
        ReattachCode(parser, right, rightCode);
    }

    // The lock can be taken only when both operands are in place, and it has to last until the
    // opcode has used them.
    const bool locked = EmitLockTwoValues(parser, left, right, kLockForUse);
    EmitOperatorOpcode(parser, left, cell);
    EmitUnlock(parser, locked);
    return Error::None;
}

/// Leaves the result in `operand`.
Error EmitUnaryOp(moxParser& parser, const OperatorRow& row, ParserValue& operand) {
    // The row picks the type to work in from the operand's own type, and the operand is converted
    // to it before the opcode.
    const VarType type = row.selectType(OperandType(operand));
    const OperatorCell& cell = row.cell(type);
    if (!cell.isValid()) return Error::InvalidArguments;

    const Error status = EmitOperandAs(parser, operand, type);
    if (!Failed(status)) EmitOperatorOpcode(parser, operand, cell);
    return status;
}

Error CompileBinaryOp(moxParser& parser, const OperatorRow& row, ParserValue& left, ParserValue& right) {
    // One operand that is not constant is enough to need code. Only then is the release entry
    // noted, since folding emits nothing.
    if (!left.flags.constant || !right.flags.constant) {
        NoteReleaseEntry(parser);
        return EmitBinaryOp(parser, row, left, right);
    }
    ScopedVariant result{parser.context};
    const Error status =
        VariantBinaryOp(parser.context, row, result, left.constant, right.constant, CompareModeOf(parser));
    // `left` is replaced even if the folding failed. The caller must therefore look at the status
    // first, which Checked does.
    left = MakeConstantVariant(parser, result);
    return status;
}

Error CompileUnaryOp(moxParser& parser, const OperatorRow& row, ParserValue& operand) {
    if (!operand.flags.constant) {
        NoteReleaseEntry(parser);
        return EmitUnaryOp(parser, row, operand);
    }
    // Folding works like that of two operands: the operand is overwritten in any case, and the
    // status decides whether it counts.
    ScopedVariant result{parser.context};
    const Error status = VariantUnaryOp(parser.context, row, result, operand.constant);
    operand = MakeConstantVariant(parser, result);
    return status;
}

/// An object that has been loaded has no chain that a method could be added to.
bool HasOperatorMethods(const ParserValue& value) {
    return value.flags.reference && IsObjectOperand(value);
}

/// Extends the reference `object` by a call of `method`. The result is still a pending reference.
ParserValue CallOperatorMethod(moxParser& parser, ParserValue object, std::string_view method, ParserValue argument) {
    // Loading it now keeps a long row of operators from nesting as deeply as it is long.
    if (argument.flags.operatorOperand) MarkOperandUsed(parser, argument);

    // Each operator method adds an element to the chain, so a long row of operators reaches the
    // limit here. A chain of 2048 elements is still extended, one of 2049 is refused.
    MemberNode* last = object.chain;
    for (int length = 1; last->next != nullptr; last = last->next) {
        if (++length > kMaxReferenceElements) parser.diagnostics.fatal(Error::ProcedureTooLarge);
    }
    // `object` is a copy, but its chain is shared with the caller's value, which sees the added
    // call too.
    last->next = NewMemberNode(parser, method);
    // MakeExpressionNode takes the argument's code out of the buffer, so it can be placed later,
    // when the call itself is emitted.
    last->next->arguments = MakeListNode(parser, MakeExpressionNode(parser, argument));
    // Marks the result, so that it is loaded at once if it becomes the argument of another
    // operator method.
    object.flags.operatorOperand = true;
    return Failed(CompileMemberAccess(parser, object, kReadAccess)) ? MakeLongConstant(0) : object;
}

}  // namespace

// A type that is no object gives false without a look at the class registry.
bool ClassFlag0100(moxParser& parser, TypeHandle type) {
    return type.isObject() && TestClassFlag(parser.instance, type.number, MOX_CLASS_NO_DEFAULT_VALUE);
}

ParserValue CompileBinaryExpression(moxParser& parser, const OperatorRow& row, ParserValue left, ParserValue right) {
    // Arrays are refused before operator methods are considered, so no method ever gets one from
    // here.
    if (left.type.isArray() || right.type.isArray()) return RefuseArray(parser);

    left.flags.unaryOperand = false;
    right.flags.unaryOperand = false;
    // The left object goes first. Its method gets the right operand; only if that way is closed
    // does the right object get the left operand, through the reversed method.
    if (HasOperatorMethods(left) && !row.method.empty()) return CallOperatorMethod(parser, left, row.method, right);
    if (HasOperatorMethods(right) && !row.reversedMethod.empty()) {
        return CallOperatorMethod(parser, right, row.reversedMethod, left);
    }

    // From here on no method call is possible, so pending references are turned into loaded
    // values.
    LoadOperands(parser, left, right);
    const Error status = CompileBinaryOp(parser, row, left, right);
    return Checked(parser, row, status, left);
}

ParserValue CompileUnaryExpression(moxParser& parser, const OperatorRow& row, ParserValue operand) {
    if (operand.type.isArray()) return RefuseArray(parser);

    if (HasOperatorMethods(operand) && !row.method.empty()) {
        // The operand is both the object and the argument of its method. The chain must be copied
        // before the call is appended to it, or the argument would contain the very call it
        // belongs to.
        ParserValue argument = operand;
        argument.chain = CopyMemberChain(parser, operand.chain);
        operand.flags.unaryOperand = true;
        return CallOperatorMethod(parser, operand, row.method, argument);
    }

    MarkOperandUsed(parser, operand);
    const Error status = CompileUnaryOp(parser, row, operand);
    return Checked(parser, row, status, operand);
}

// Always goes through the opcode: a constant is not folded, and an object's operator methods are
// not asked.
ParserValue CompileCVar(moxParser& parser, ParserValue operand) {
    const OperatorRow& row = RowOf(Operator::ToVariant);
    MarkOperandUsed(parser, operand);
    const Error status = EmitUnaryOp(parser, row, operand);
    return Checked(parser, row, status, operand);
}

ParserValue CompileConcatenation(moxParser& parser, ParserValue left, ParserValue right) {
    const VarType leftType = OperandType(left);
    const VarType rightType = OperandType(right);
    // Two Strings or at least one Variant need no help. For `5 & "a"` neither holds, so the right
    // operand is made a Variant below.
    const bool hasCell = leftType == VarType::Variant || rightType == VarType::Variant ||
                         (leftType == VarType::String && rightType == VarType::String);
    // An operator method gets its argument unconverted, and an array on the right is left for
    // CompileBinaryExpression to refuse.
    const bool isMethodCall = HasOperatorMethods(left) || HasOperatorMethods(right);
    // Numbers do not convert to String by themselves, but one Variant operand makes Variants of both.
    if (!hasCell && !isMethodCall && !right.type.isArray()) CoerceValue(parser, right, TypeCode::Variant);
    return CompileBinaryExpression(parser, RowOf(Operator::Concatenation), left, right);
}

ParserValue CompilePlus(moxParser& parser, ParserValue left, ParserValue right) {
    // The test is not symmetric, so it is made in both directions. String with String or Variant
    // concatenates; String with Integer, or Variant with Variant, adds.
    const auto joins = [](VarType text, VarType other) {
        return text == VarType::String && (other == VarType::String || other == VarType::Variant);
    };
    const VarType leftType = OperandType(left);
    const VarType rightType = OperandType(right);
    const bool concatenates = joins(leftType, rightType) || joins(rightType, leftType);
    return CompileBinaryExpression(parser, RowOf(concatenates ? Operator::Concatenation : Operator::Addition), left,
                                   right);
}

ParserValue CompileCaseComparison(moxParser& parser, const OperatorRow& row, ParserValue selector, ParserValue value) {
    // If either side is an object of such a class, the value is compared as it stands.
    if (!ClassFlag0100(parser, selector.type) && !ClassFlag0100(parser, value.type)) {
        // A constant selector is matched by the type of the constant it holds rather than by its
        // declared type.
        if (selector.flags.constant) {
            // A value that cannot be converted is left to the comparison.
            CoerceToVarType(parser, value, selector.constant.varType());
        } else {
            CoerceValue(parser, value, selector.type);
        }
    }
    ParserValue result = CompileBinaryExpression(parser, row, selector, value);
    // With an object the comparison may still be a pending method call, so it is loaded here.
    MarkOperandUsed(parser, result);
    return result;
}

ParserValue CompileLike(moxParser& parser, ParserValue text, ParserValue pattern) {
    if (text.type.isArray() || pattern.type.isArray()) return RefuseArray(parser);

    // The text may still have to be loaded and converted, and it must come before the pattern, so
    // the pattern's code waits outside the buffer.
    const DetachedCode patternCode = DetachCode(parser, pattern);
    EmitValueAs(parser, text, TypeCode::Variant);
    ReattachCode(parser, pattern, patternCode);
    EmitValueAs(parser, pattern, TypeCode::Variant);

    const bool locked = EmitLockTwoValues(parser, text, pattern, kLockForUse);
    parser.code.emit(CompareModeOf(parser) == CompareMode::Text ? Op::LIKE_V : Op::LIKE_V_BIN);
    EmitUnlock(parser, locked);
    // The result takes the place of both operands, so its code begins where that of the text does.
    return MakeCodeValue(TypeCode::Variant, text.position);
}

}  // namespace kx::compiler
