/*
 * Gives the action classes their shared helpers: error checks, the instruction that opens a
 * statement, a settled code position, and ways to replace or wrap values.
 */
#include "engine/compiler/front/actions/action_group.h"

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/peephole.h"

namespace kx::compiler {

bool ActionGroup::lineHasError() const {
    return parser_.diagnostics.lastErrorLine() == parser_.diagnostics.place.line;
}

void ActionGroup::refuseDollar(bool withDollar, std::string_view spelling) {
    if (withDollar) report(Error::ReservedWord, spelling);
}

CodePosition ActionGroup::startStatement() {
    return EmitStatementLine(parser_, scanner_.sourceLine() - parser_.procedure.firstLine);
}

// The peephole pass comes first because it may rewrite what was just emitted, and a jump target
// taken before it could then be wrong.
CodePosition ActionGroup::settledPosition() {
    RunPeephole(parser_);
    return parser_.code.position();
}

// The value becomes a constant even when reportFirst withholds the message, so callers can go on
// with a scalar.
bool ActionGroup::refuseArray(ParserValue& value) {
    if (!value.type.isArray()) return false;
    reportFirst(Error::ArrayInExpression);
    ResetConstantValue(value);
    return true;
}

ExpressionNode* ActionGroup::constantNode(const ParserValue& constant) {
    return MakeExpressionNode(parser_, constant);
}

bool IsIntegerLiteral(const ParserValue& literal, int number) {
    return literal.constant.is(VarType::Integer) && literal.constant.value.integer == number;
}

}  // namespace kx::compiler
