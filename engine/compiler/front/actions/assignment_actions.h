// The actions for assignments and for call statements. Their targets are unresolved references.
#pragma once

#include "engine/compiler/codegen/assignment.h"
#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class AssignmentActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    /// `further` holds what follows the source after a comma.
    void assign(const ParserValue& target, ExpressionNode* source, ListNode* further, AssignmentForm form);
    void setObject(ParserValue target, ParserValue source);
    /// LSet and RSet.
    void justify(const ParserValue& target, ParserValue source, Justification side);
    /// The Mid statement. `length` may be null.
    void overwrite(const ParserValue& target, ExpressionNode* start, ExpressionNode* length, ExpressionNode* source);

    void setErrorNumber(ExpressionNode* number);
    void setDate(bool withDollar, ExpressionNode* date);
    void setTime(bool withDollar, ExpressionNode* time);

    void call(const ParserValue& reference);
    /// A call written without Call. `arguments` is null if nothing follows the reference.
    void callWithArguments(ParserValue reference, ListNode* arguments);

private:
    ExpressionNode* emittedNode(ParserValue& source);
};

}  // namespace kx::compiler
