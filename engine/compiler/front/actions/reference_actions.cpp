#include "engine/compiler/front/actions/reference_actions.h"

#include <utility>

#include "engine/compiler/codegen/expression_forms.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/references.h"

namespace kx::compiler {

MemberNode* ReferenceActions::name(const Name& name) {
    return NewMemberNode(parser_, name.text, name.suffixType);
}

MemberNode* ReferenceActions::markBang(MemberNode* node) {
    node->bang = true;
    return node;
}

MemberNode* ReferenceActions::member(MemberNode* node, ListNode* arguments, MemberNode* next) {
    node->arguments = arguments;
    node->next = next;
    return node;
}

MemberNode* ReferenceActions::furtherList(ListNode* arguments, MemberNode* next) {
    return member(NewMemberNode(parser_, {}), arguments, next);
}

MemberNode* ReferenceActions::append(MemberNode* chain, MemberNode* rest) {
    LastMember(chain)->next = rest;
    return chain;
}

ParserValue ReferenceActions::reference(MemberNode* first, ListNode* arguments, MemberNode* rest) {
    return MakeReference(member(first, arguments, rest));
}

MemberNode* ReferenceActions::beginWith(const ParserValue& object) {
    ReserveStatementStorage(parser_);
    return std::exchange(with_, object.chain);
}

ParserValue ReferenceActions::withReference(MemberNode* first, ListNode* arguments, MemberNode* rest) {
    return MakeReference(append(CopyMemberChain(parser_, with_), member(first, arguments, rest)));
}

ExpressionNode* ReferenceActions::setAside(const ParserValue& value) {
    return MakeExpressionNode(parser_, value);
}

ExpressionNode* ReferenceActions::namedArgument(std::string_view name, const ParserValue& value) {
    ExpressionNode* node = setAside(value);
    node->name = parser_.nodes.copy(name);
    return node;
}

ExpressionNode* ReferenceActions::fieldArgument(const Name& field, const ParserValue& value) {
    ExpressionNode* node = namedArgument(field.text, value);
    node->dialogField = true;
    return node;
}

ListNode* ReferenceActions::list(ExpressionNode* last, ListNode* earlier) {
    return MakeListNode(parser_, last, earlier);
}

ListNode* ReferenceActions::passedArgument(bool byValue, ExpressionNode* argument) {
    argument->byValue = byValue;
    return list(argument);
}

ListNode* ReferenceActions::omittedArgument() {
    return list(MakeMissingArgument(parser_));
}

void ReferenceActions::resolve(ParserValue& reference) {
    if (Failed(CompileMemberAccess(parser_, reference, kReadAccess))) MakeErrorValue(parser_, reference);
}

void ReferenceActions::resolveValue(ParserValue& reference) {
    if (Failed(ResolveValueReference(parser_, reference))) MakeErrorValue(parser_, reference);
}

void ReferenceActions::resolveArgument(ParserValue& reference) {
    reference.flags.argument = true;
    resolveValue(reference);
}

void ReferenceActions::resolveObject(ParserValue& reference) {
    reference.flags.wantsObject = true;
    resolve(reference);
}

}  // namespace kx::compiler
