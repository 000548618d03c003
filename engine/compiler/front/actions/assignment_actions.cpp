/*
 * Passes assignments, LSet, RSet, Mid, date and time settings and call statements on to the code
 * generator. Set and the record form of LSet both end in assign, after emittedNode has wrapped
 * their source in an expression node. A call with arguments is first merged into its reference,
 * then takes the same path as a plain call.
 */
#include "engine/compiler/front/actions/assignment_actions.h"

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"

namespace kx::compiler {

void AssignmentActions::assign(const ParserValue& target, ExpressionNode* source, ListNode* further,
                               AssignmentForm form) {
    CompileObjectAssignment(parser_, target, source, further, form);
}

void AssignmentActions::setObject(ParserValue target, ParserValue source) {
    // `target` is a copy, so the caller's value keeps its own flags.
    target.flags.wantsObject = true;
    assign(target, emittedNode(source), nullptr, AssignmentForm::Explicit);
}

void AssignmentActions::justify(const ParserValue& target, ParserValue source, Justification side) {
    ExpressionNode* node = emittedNode(source);
    // LSet from a record is a record copy. RSet goes to CompileLsetRset even when its source is a
    // record.
    if (side == Justification::Left && source.type.isUserType()) {
        assign(target, node, nullptr, AssignmentForm::RecordCopy);
    } else {
        CompileLsetRset(parser_, target, node, side);
    }
}

ExpressionNode* AssignmentActions::emittedNode(ParserValue& source) {
    // A constant is emitted before its node is made, so the source's load is in the code before
    // the assignment's own.
    if (source.flags.constant) EmitConstant(parser_, source);
    return MakeExpressionNode(parser_, source);
}

void AssignmentActions::overwrite(const ParserValue& target, ExpressionNode* start, ExpressionNode* length,
                                  ExpressionNode* source) {
    CompileMidAssignment(parser_, target, start, length, source);
}

void AssignmentActions::setErrorNumber(ExpressionNode* number) {
    CompileBuiltinCall(parser_, BuiltinId::ErrStatement, {number});
}

void AssignmentActions::setDate(bool withDollar, ExpressionNode* date) {
    CompileBuiltinCall(parser_, withDollar ? BuiltinId::SetDateString : BuiltinId::SetDateVariant, {date});
}

void AssignmentActions::setTime(bool withDollar, ExpressionNode* time) {
    CompileBuiltinCall(parser_, withDollar ? BuiltinId::SetTimeString : BuiltinId::SetTimeVariant, {time});
}

void AssignmentActions::call(const ParserValue& reference) {
    CompileCallStatement(parser_, reference);
}

void AssignmentActions::callWithArguments(ParserValue reference, ListNode* arguments) {
    // If the merge fails, no call is compiled.
    if (MergeCallArguments(parser_, reference, arguments)) call(reference);
}

}  // namespace kx::compiler
