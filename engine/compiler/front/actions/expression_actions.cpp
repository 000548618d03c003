/*
 * Compiles the operators, special forms and built-in calls of expressions, and prepares operands
 * for use. Operators are looked up as table rows or go to a compile function of their own. The
 * require functions decide whether a value is loaded, refused or left as a reference, and the
 * convert functions coerce it to the type its place demands. Refused values become constants, so
 * the surrounding expression can still be compiled.
 */
#include "engine/compiler/front/actions/expression_actions.h"

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/expression_forms.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/operators.h"
#include "engine/compiler/codegen/references.h"

namespace kx::compiler {

ParserValue ExpressionActions::text(std::string_view literal) {
    return MakeStringConstant(parser_, literal);
}

ParserValue ExpressionActions::newObject(const Name& className) {
    return CompileNew(parser_, className.text);
}

ParserValue ExpressionActions::unary(Operator operation, const ParserValue& operand) {
    return CompileUnaryExpression(parser_, RowOf(operation), operand);
}

ParserValue ExpressionActions::binary(Operator operation, const ParserValue& left, const ParserValue& right) {
    return CompileBinaryExpression(parser_, RowOf(operation), left, right);
}

ParserValue ExpressionActions::plus(const ParserValue& left, const ParserValue& right) {
    return CompilePlus(parser_, left, right);
}

ParserValue ExpressionActions::concatenate(const ParserValue& left, const ParserValue& right) {
    return CompileConcatenation(parser_, left, right);
}

ParserValue ExpressionActions::like(const ParserValue& text, const ParserValue& pattern) {
    return CompileLike(parser_, text, pattern);
}

ParserValue ExpressionActions::sameObject(const ParserValue& left, const ParserValue& right) {
    return CompileObjectComparison(parser_, left, right);
}

ParserValue ExpressionActions::typeOf(const ParserValue& reference, const Name& className) {
    return CompileTypeOf(parser_, reference, className.text);
}

ParserValue ExpressionActions::parenthesised(ParserValue value) {
    // Records and data types are refused unless ClassFlag0100 holds for their type. The 0 put in
    // their place keeps the enclosing expression scalar.
    if (value.type.isUserType() && !ClassFlag0100(parser_, value.type)) {
        report(value.type.is(TypeCode::Adt) ? Error::DataTypeAsFirstArgument : Error::RecordInExpression);
        value = MakeIntegerConstant(0);
    }
    return value;
}

ParserValue ExpressionActions::abs(ListNode* arguments) {
    return CompileAbs(parser_, arguments);
}

ParserValue ExpressionActions::len(const ParserValue& operand) {
    return CompileLen(parser_, operand);
}

ParserValue ExpressionActions::toVariant(const ParserValue& operand) {
    return CompileCVar(parser_, operand);
}

ParserValue ExpressionActions::bound(BuiltinId which, const ParserValue& array, ExpressionNode* dimension) {
    return CompileBoundCall(parser_, which, array, dimension);
}

ParserValue ExpressionActions::callBuiltin(const Name& function, ListNode* arguments) {
    // The "$" form is recognised by the name's String suffix.
    return CompileNamedCall(parser_, function.text, function.suffixType.is(TypeCode::String), arguments);
}

ParserValue ExpressionActions::callBuiltin(std::string_view function, bool withDollar,
                                           std::initializer_list<ExpressionNode*> arguments) {
    ListNode* list = nullptr;
    for (ExpressionNode* argument : arguments) {
        // Null arguments are dropped, so callers can pass optional ones without testing them. No
        // gap remains: {a, null, c} gives the same list as {a, c}, and if all are null the list
        // stays null, as for a call without arguments.
        if (argument != nullptr) list = MakeListNode(parser_, argument, list);
    }
    return CompileNamedCall(parser_, function, withDollar, list);
}

ExpressionNode* ExpressionActions::defaultComparison() {
    // Without Option Compare the mode is Unspecified, which gives 0 just as any mode other than
    // Text does.
    return constantNode(MakeIntegerConstant(parser_.options.compare == OptionCompare::Text ? 1 : 0));
}

ParserValue ExpressionActions::loaded(ParserValue value) {
    // Works on its own copy, so the caller must use the returned value and not the one it passed
    // in.
    MarkOperandUsed(parser_, value);
    return value;
}

void ExpressionActions::requireScalar(ParserValue& value) {
    // An array has become a constant by now and needs no load.
    if (!refuseArray(value)) MarkOperandUsed(parser_, value);
}

void ExpressionActions::requireCopySource(ParserValue& value) {
    value.flags.argument = false;
    // A reference to a single record stays unloaded, so it can be copied as a whole. An array of
    // records still goes to requireScalar, which reports it.
    if (!value.flags.reference || !value.type.isUserType() || value.type.isArray()) requireScalar(value);
}

void ExpressionActions::requireOperand(ParserValue& value) {
    // Values whose type has ClassFlag0100 are left unloaded, so the operator that takes them
    // receives them as they are.
    if (!refuseArray(value) && !ClassFlag0100(parser_, value.type)) MarkOperandUsed(parser_, value);
}

void ExpressionActions::convert(ParserValue& value, TypeHandle type) {
    CoerceValue(parser_, value, type);
}

void ExpressionActions::convertToTruth(ParserValue& value) {
    // Coercion::Condition sets this apart from convert, which uses the default coercion even when
    // its target is Truth.
    CoerceValue(parser_, value, TypeCode::Truth, Coercion::Condition);
}

}  // namespace kx::compiler
