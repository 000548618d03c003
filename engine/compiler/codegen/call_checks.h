// The checks of a chosen signature against its use, and the messages that name the kind of procedure.
#pragma once

#include <span>
#include <string_view>

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/reference_links.h"

namespace kx::compiler {

/// A call as messages describe it.
struct Callee {
    std::string_view name;    ///< Empty for a default member.
    TypeHandle expectedType;  ///< The name's suffix, or NoValue in a call statement.
    ProcedureKind kind;
};
Callee CalleeOf(const MemberNode& call);

std::string_view ProcedureKindText(moxParser& parser, const Callee& callee);
/// Reports a fault of argument `number`, unless `error` says that this has been done.
void ReportParameterError(moxParser& parser, Error error, const Callee& callee, int number);

int VisibleParameterCount(const ProcRecord& record);

/// Whether the signature gives the result that is wanted, and suits Option Compare. Reports why not.
bool CheckCallResult(moxParser& parser, const MemberNode& call);
/// Whether the number of arguments is right, after adding omitted optional ones at the end. Reports why not.
bool CheckArgumentCount(moxParser& parser, MemberNode& call);

/// Shows a call to the host's checkers. Gives one entry for each parameter, of which those of hidden Integer
/// parameters hold the values to pass.
std::span<const Variant> CallCompileTimeCheckers(moxParser& parser, const Link& link);

}  // namespace kx::compiler
