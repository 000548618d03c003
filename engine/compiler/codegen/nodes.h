// Making and copying the nodes of references and argument lists, and moving a value's code about.
#pragma once

#include <string_view>

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

/// The code of a reference with more elements than this cannot fit into a procedure.
inline constexpr int kMaxReferenceElements = 2048;

/// Takes the code of `value`, which ends the buffer, out of it. Constants and pending references have none.
DetachedCode DetachCode(moxParser& parser, const ParserValue& value);
/// Takes the code from `start` on out of the buffer.
DetachedCode DetachCode(moxParser& parser, CodePosition start);
/// Appends detached code, which from then on is the code of `value`.
void ReattachCode(moxParser& parser, ParserValue& value, DetachedCode code);
/// Appends the code that `node` set aside.
void ReattachCode(moxParser& parser, ExpressionNode& node);

/// A node with a copy of `name`.
MemberNode* NewMemberNode(moxParser& parser, std::string_view name, TypeHandle suffixType = {});
MemberNode* LastMember(MemberNode* chain);
/// The unresolved reference whose first element is `chain`.
inline ParserValue MakeReference(MemberNode* chain) {
    return {.flags = {.reference = true}, .chain = chain};
}
/// A value of type `type` whose code begins at `position`.
inline ParserValue MakeCodeValue(TypeHandle type, CodePosition position) {
    return {.type = type, .position = position};
}
/// Forgets the chain of a reference.
inline void FreeReference(ParserValue& value) {
    value.flags.reference = false;
    value.chain = nullptr;
}

/// Sets `value` aside together with its code, which leaves the buffer.
ExpressionNode* MakeExpressionNode(moxParser& parser, const ParserValue& value);
/// The node of an Integer constant.
ExpressionNode* MakeIntegerNode(moxParser& parser, int number);
/// The node that stands for an omitted argument.
ExpressionNode* MakeMissingArgument(moxParser& parser);
ListNode* MakeListNode(moxParser& parser, ExpressionNode* value, ListNode* next = nullptr);
/// Adds `count` omitted arguments at the end of the argument order.
ListNode* AppendMissingArguments(moxParser& parser, ListNode* list, int count);
/// Links `tail` behind the last node of `list`. Either may be null.
ListNode* JoinLists(ListNode* list, ListNode* tail);
ListNode* ReverseList(ListNode* list);
int ListLength(const ListNode* list);
/// Whether `list` is what `()` gives.
inline bool IsEmptyParentheses(const ListNode* list) {
    return list != nullptr && list->value == nullptr && list->next == nullptr;
}

/// A deep copy, for a reference that is compiled more than once.
MemberNode* CopyMemberChain(moxParser& parser, const MemberNode* chain);

}  // namespace kx::compiler
