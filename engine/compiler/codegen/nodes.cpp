// Making and copying the nodes of references and argument lists, and moving a value's code about.
#include "engine/compiler/codegen/nodes.h"

#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"

namespace kx::compiler {
namespace {

/// Nested With blocks whose arguments use their outer object double a reference at each level, hence the limit.
class ChainCopier {
public:
    explicit ChainCopier(moxParser& parser) : parser_(parser) {}

    // Each copied node starts with the source's `next`. The following pass overwrites that link
    // with the next copy, and the last node keeps its null.
    MemberNode* CopyMemberChain(const MemberNode* chain) {
        MemberNode* first = nullptr;
        for (MemberNode** link = &first; chain != nullptr; chain = chain->next, link = &(*link)->next) {
            // `copied_` also counts the elements inside argument lists, at any depth, so the limit
            // holds for the whole copy and not for one chain.
            if (++copied_ > kMaxReferenceElements) parser_.diagnostics.fatal(Error::ProcedureTooLarge);
            *link = parser_.nodes.make(*chain);
            (*link)->arguments = CopyArgumentList(chain->arguments);
        }
        return first;
    }

private:
    ListNode* CopyArgumentList(const ListNode* list) {
        ListNode* first = nullptr;
        // A node without a value stands for `()` and must stay one in the copy, so null is passed
        // on.
        for (ListNode** link = &first; list != nullptr; list = list->next, link = &(*link)->next) {
            *link = MakeListNode(parser_, list->value != nullptr ? CopyExpressionNode(*list->value) : nullptr);
        }
        return first;
    }

    // Detached code and constant strings never change, so the copy shares them.
    ExpressionNode* CopyExpressionNode(const ExpressionNode& node) {
        ExpressionNode* copy = parser_.nodes.make(node);
        if (node.value.flags.reference) copy->value.chain = CopyMemberChain(node.value.chain);
        return copy;
    }

    moxParser& parser_;
    int copied_ = 0;
};

}  // namespace

DetachedCode DetachCode(moxParser& parser, const ParserValue& value) {
    return value.hasCode() ? DetachCode(parser, value.position) : DetachedCode{};
}

DetachedCode DetachCode(moxParser& parser, CodePosition start) {
    CodeBuffer& code = parser.code;
    // A start at or behind the end of the buffer has nothing to detach, and a negative one is no
    // position at all.
    if (start < 0 || start >= code.position()) return {};
    // The procedure is lost once the buffer has overflowed, and moving its code about would only take memory.
    const DetachedCode detached =
        code.overflowed() ? DetachedCode{} : parser.nodes.copy(code.bytes().subspan(static_cast<size_t>(start)));
    // This happens after an overflow too, so the write position goes back to `start` in either
    // case.
    code.truncate(start);
    return detached;
}

void ReattachCode(moxParser& parser, ParserValue& value, DetachedCode code) {
    // The position has to be read before the bytes are appended, since it marks where they begin.
    value.position = parser.code.position();
    parser.code.emitBytes(code);
}

void ReattachCode(moxParser& parser, ExpressionNode& node) {
    // The exchange empties `node.code`, so the same bytes cannot be appended twice from one node.
    ReattachCode(parser, node.value, std::exchange(node.code, {}));
}

MemberNode* NewMemberNode(moxParser& parser, std::string_view name, TypeHandle suffixType) {
    return parser.nodes.make(MemberNode{.name = parser.nodes.copy(name), .suffixType = suffixType});
}

// `chain` must not be null.
MemberNode* LastMember(MemberNode* chain) {
    while (chain->next != nullptr) chain = chain->next;
    return chain;
}

ExpressionNode* MakeExpressionNode(moxParser& parser, const ParserValue& value) {
    // Everything from the value's position to the end of the buffer is taken, so the value must be
    // the last one emitted. Its stored position means nothing until ReattachCode sets a new one.
    return parser.nodes.make(ExpressionNode{.value = value, .code = DetachCode(parser, value)});
}

ExpressionNode* MakeIntegerNode(moxParser& parser, int number) {
    // The number is narrowed to 16 bits, so it must lie between -32768 and 32767.
    return MakeExpressionNode(parser, MakeIntegerConstant(static_cast<int16_t>(number)));
}

ExpressionNode* MakeMissingArgument(moxParser& parser) {
    return parser.nodes.make(ExpressionNode{.value = {.type = kMissingArgumentType}});
}

ListNode* MakeListNode(moxParser& parser, ExpressionNode* value, ListNode* next) {
    return parser.nodes.make(ListNode{value, next});
}

ListNode* AppendMissingArguments(moxParser& parser, ListNode* list, int count) {
    // Lists run from the last argument to the first, so putting a node in front adds it at the end
    // of the argument order.
    for (; count > 0; --count) list = MakeListNode(parser, MakeMissingArgument(parser), list);
    return list;
}

ListNode* JoinLists(ListNode* list, ListNode* tail) {
    // Starting at the address of the parameter itself makes an empty list no special case: `tail`
    // is then returned.
    ListNode** end = &list;
    while (*end != nullptr) end = &(*end)->next;
    *end = tail;
    return list;
}

// Relinks the nodes in place, so the old head becomes the tail. For A, B the first pass leaves A
// alone in `reversed`, and the second puts B in front of it.
ListNode* ReverseList(ListNode* list) {
    ListNode* reversed = nullptr;
    while (list != nullptr) {
        ListNode* rest = std::exchange(list->next, reversed);
        reversed = std::exchange(list, rest);
    }
    return reversed;
}

// The valueless node of `()` counts as well, so that list has length 1.
int ListLength(const ListNode* list) {
    int length = 0;
    for (; list != nullptr; list = list->next) ++length;
    return length;
}

MemberNode* CopyMemberChain(moxParser& parser, const MemberNode* chain) {
    return ChainCopier{parser}.CopyMemberChain(chain);
}

}  // namespace kx::compiler
