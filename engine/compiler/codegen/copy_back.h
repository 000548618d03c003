// Writing a by-reference argument back after the call, where the callee could not work on the argument itself: it was
// of another type, a property, a member of a data type or a late-bound member.
#pragma once

#include "engine/compiler/codegen/reference_links.h"

namespace kx::compiler {

/// Decides, before the reference is emitted, whether it will be written back, and marks the links that must keep
/// something for that.
bool MarkCopyBack(moxParser& parser, Links links, const ExpressionNode& argument);

/// What the callee was given.
struct PassedArgument {
    TypeHandle type;
    int temporary;  ///< None when it got the address that the reference gave.
    bool toLateBoundMember;
};

/// The code leaves the stack as it finds it.
void EmitCopyBack(moxParser& parser, Links links, PassedArgument passed);

}  // namespace kx::compiler
