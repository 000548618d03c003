// The actions that build references and argument lists, and that resolve a reference once its use is known.
// A With statement only keeps its reference: each member that begins with a dot gets a copy of it.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class ReferenceActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    MemberNode* name(const Name& name);
    static MemberNode* markBang(MemberNode* node);
    static MemberNode* member(MemberNode* node, ListNode* arguments, MemberNode* next);
    /// The second and later lists of `a.b(1)(2)`.
    MemberNode* furtherList(ListNode* arguments, MemberNode* next);
    static MemberNode* append(MemberNode* chain, MemberNode* rest);
    static ParserValue reference(MemberNode* first, ListNode* arguments, MemberNode* rest);

    /// Gives the object of the enclosing With block, for endWith.
    MemberNode* beginWith(const ParserValue& object);
    void endWith(MemberNode* enclosing) { with_ = enclosing; }
    bool insideWith() const { return with_ != nullptr; }
    ParserValue withReference(MemberNode* first, ListNode* arguments, MemberNode* rest);

    ExpressionNode* setAside(const ParserValue& value);
    ExpressionNode* namedArgument(std::string_view name, const ParserValue& value);
    /// `.field = value`, in the call of an application dialog.
    ExpressionNode* fieldArgument(const Name& field, const ParserValue& value);
    ListNode* list(ExpressionNode* last, ListNode* earlier = nullptr);
    ListNode* passedArgument(bool byValue, ExpressionNode* argument);
    ListNode* omittedArgument();

    // A reference that cannot be resolved is reported and becomes an Integer.
    void resolve(ParserValue& reference);
    /// The name of a constant becomes its value, here and in the next.
    void resolveValue(ParserValue& reference);
    void resolveArgument(ParserValue& reference);
    void resolveObject(ParserValue& reference);

private:
    MemberNode* with_ = nullptr;
};

}  // namespace kx::compiler
