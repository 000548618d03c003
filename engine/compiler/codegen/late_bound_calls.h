// The part of a reference that is bound at run time: its names are spelt out in one string for the interpreter to walk,
// and all its arguments are passed as Variants.
#pragma once

#include "engine/compiler/codegen/reference_links.h"

namespace kx::compiler {

/// Pushes the chain string and the arguments of the link's node and of all nodes after it. False after a report.
bool EmitMemberChainDescriptor(moxParser& parser, Link& link);

/// Each emits the access and then the copy-backs of its arguments.
void EmitLateBoundGet(moxParser& parser, Link& link, LateBoundRead read);
void EmitLateBoundStore(moxParser& parser, const Link& link, bool isSet);
void EmitLateBoundCall(moxParser& parser, const Link& link);

}  // namespace kx::compiler
