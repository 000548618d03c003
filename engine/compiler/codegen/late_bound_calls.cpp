// The chain string, the arguments and the instructions of a late-bound access.
#include "engine/compiler/codegen/late_bound_calls.h"

#include <string>
#include <utility>

#include "engine/compiler/codegen/arguments.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/call_checks.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/core/symbols/late_binding.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

constexpr int kMaxMemberArguments = 32;
constexpr int kMaxChainArguments = 255;

void AppendName(std::string& chain, std::string_view name, int marks = 0) {
    chain += static_cast<char>(static_cast<int>(name.size() + 1) | marks);
    chain += platform::LowerCased(name);
    chain += '\0';
}

Error AppendArgumentElement(std::string& chain, const ListNode* arguments) {
    int count = 0;
    int named = 0;
    std::string names;
    for (; arguments != nullptr; arguments = arguments->next, ++count) {
        if (count == kMaxMemberArguments) return Error::TooManyParameters;
        if (arguments->value->name.empty()) continue;
        if (named++ != count) return Error::NamedBeforeUnnamed;
        AppendName(names, arguments->value->name);
    }

    chain += static_cast<char>(count | chain_element::kArguments | (named > 0 ? chain_element::kNamedArguments : 0));
    if (named > 0) chain += static_cast<char>(named) + names;
    return Error::None;
}

Error EmitLateBoundArgument(moxParser& parser, ExpressionNode& node) {
    const TypeHandle type = node.value.type;
    const VarType varType = VarTypeOf(type);
    if (varType == VarType::Invalid) return Error::ParameterTypeMismatch;

    if (!node.value.flags.reference || node.byValue || varType == VarType::Object) {
        EmitNodeAs(parser, node, TypeCode::Variant);
        return Error::None;
    }

    node.parameterType = TypeCode::Unconverted;
    node.lateBoundArgument = true;
    if (const Error status = CompileReferenceArgument(parser, node, CopyBack::Wanted); Failed(status)) return status;
    parser.code.emit(Op::CVT_BYREF_V, static_cast<int>(varType));
    NoteReleaseEntry(parser);
    return Error::None;
}

void EmitAccess(moxParser& parser, const Link& link) {
    parser.code.emitWord(link.ownerType.number);
    parser.code.emitWord(link.lateBoundArgumentCount);
    EndCall(parser, link);
}

}  // namespace

bool EmitMemberChainDescriptor(moxParser& parser, Link& link) {
    // The interpreter pops the arguments into a block, where the walk wants the first member's first and each
    // member's last argument first. So the last member's are pushed first, each member's in source order.
    std::string chain;
    ListNode* combined = nullptr;
    Error status = Error::None;
    for (MemberNode* node = link.node; node != nullptr && !Failed(status); node = node->next) {
        if (!node->name.empty()) AppendName(chain, node->name, node->bang ? chain_element::kBang : 0);
        ListNode* arguments = std::exchange(node->arguments, nullptr);
        if (arguments == nullptr || IsEmptyParentheses(arguments)) continue;
        status = AppendArgumentElement(chain, arguments);
        combined = JoinLists(ReverseList(arguments), combined);
    }
    link.node->arguments = combined;
    link.lateBoundArgumentCount = ListLength(combined);
    if (!Failed(status) && link.lateBoundArgumentCount > kMaxChainArguments) status = Error::TooManyParameters;
    if (Failed(status)) {
        parser.diagnostics.report(status);
        return false;
    }

    // The NUL that follows every string constant is the chain's end byte.
    EmitStringConstant(parser, chain);
    for (int number = 1; combined != nullptr; combined = combined->next, ++number) {
        status = EmitLateBoundArgument(parser, *combined->value);
        if (Failed(status)) {
            ReportParameterError(parser, status, {link.node->name, link.node->suffixType, ProcedureKind::Method},
                                 number);
            return false;
        }
    }
    return true;
}

void EmitLateBoundGet(moxParser& parser, Link& link, LateBoundRead read) {
    if (read == LateBoundRead::Argument) {
        link.temporary = AllocStringTemporary(parser);
        parser.code.emit(Op::DYNBIND_GETNODEFMEM, link.temporary);
        NoteReleaseEntry(parser);  // for the object that the binding holds
    } else {
        parser.code.emit(read == LateBoundRead::Object ? Op::DYNBIND_GETREF : Op::DYNBIND_GET);
    }
    NoteReleaseEntry(parser);
    EmitAccess(parser, link);
}

void EmitLateBoundStore(moxParser& parser, const Link& link, bool isSet) {
    parser.code.emit(isSet ? Op::DYNBIND_SET : Op::DYNBIND_LET);
    EmitAccess(parser, link);
}

void EmitLateBoundCall(moxParser& parser, const Link& link) {
    parser.code.emit(Op::DYNBIND_CALL);
    EmitAccess(parser, link);
}

}  // namespace kx::compiler
