// A resolved reference as the steps that its code takes, and the code of those steps.
// The arguments and subscripts of all elements are pushed first, the last element's lowest; then each step in turn
// takes the result of the one before, and its own arguments, off the stack.
#pragma once

#include <span>

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

enum class LinkKind {
    Variable,        ///< A variable, parameter or function result; always the first link.
    Field,           ///< A field of the record whose address the previous link gives.
    Call,            ///< A procedure, method or property.
    DataTypeMember,  ///< Read and written through the data type's routines.
    LateBound,       ///< The whole rest of the chain; always the last link.
};

struct Link {
    LinkKind kind = LinkKind::Variable;
    MemberNode* node = nullptr;
    TypeHandle type{};       ///< Of what the link gives.
    TypeHandle ownerType{};  ///< Of what the previous link gives.
    int offset = 0;          ///< Of a field, with those of the fields that were folded into this link.

    /// For a result or a member's value, a saved element index, or a late-bound member's binding.
    int temporary = kNoTemporary;
    /// The element is written back after a call, so its index, or its owner and arguments, are kept.
    bool copiedBack = false;
    int ownerTemporary = kNoTemporary;

    int argumentBytes = 0;
    int callDescription = 0;  ///< In the constant data.
    int extraTypeList = 0;    ///< Likewise.
    int lateBoundArgumentCount = 0;

    bool isStorage() const { return kind == LinkKind::Variable || kind == LinkKind::Field; }
    bool hasSubscripts() const { return isStorage() && node->arguments != nullptr; }
};

using Links = std::span<Link>;

/// What a link leaves on the stack. Strings, arrays, records and data types are addresses in either case.
enum class OnStack { Address, Value };

/// How a late-bound member is read.
enum class LateBoundRead {
    Value,
    Object,
    Argument,  ///< As it is, into a temporary, keeping the binding for a copy-back.
};

/// One link for each element, except that the fields of a plain record are folded into its link. A chain of one
/// element, as most are, gets `spare` for its link, so the links last no longer than `spare` does.
Links BuildReferenceLinks(moxParser& parser, MemberNode* chain, Link& spare);

/// Emits all but the access of the last link: its call, or the load from or store to its address.
/// False after an error was reported.
bool EmitReferenceChain(moxParser& parser, Links links, ParserValue& value);

/// Emits the access of the last link, and makes `value` what that leaves on the stack.
OnStack FinishLinkCall(moxParser& parser, Link& link, ParserValue& value, LateBoundRead read = LateBoundRead::Value);

/// Emits the call that is the last link, and pops its result if it has one.
void DiscardResult(moxParser& parser, Link& call, ParserValue& value);

/// Replaces the address of `value` by the value.
void LoadFromAddress(moxParser& parser, ParserValue& value);

}  // namespace kx::compiler
