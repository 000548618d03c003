// The code of one call: the slot for its result, its arguments from the last to the first, the instruction, and the
// copy-backs that follow it. The object of a method is pushed between the arguments and the instruction.
#pragma once

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx::compiler {

/// Pushes the slot for a result: room for a number, else the address of a temporary, whose slot it gives.
int EmitResultSlot(moxParser& parser, TypeHandle type);
/// Pops that slot after the call, unread.
void EmitPopResultSlot(moxParser& parser, TypeHandle type);
/// Pushes the address of a temporary that is about to receive a value.
void EmitResultTemporary(moxParser& parser, TypeHandle type, int temporary);

enum class CallPass {
    First,
    Second,  ///< Writes a property back: the values of the first call's arguments are pushed again.
};

/// Checks the call and pushes its arguments. False after an error was reported.
bool EmitProcedureCall(moxParser& parser, Link& link, CallPass pass = CallPass::First);
void EmitCallInstruction(moxParser& parser, const Link& link);
/// Emits the copy-backs of the call's arguments.
void EndCall(moxParser& parser, const Link& link);

/// Calls the routine of a data type that reads a member, writes one, or assigns an instance.
void EmitDataTypeCall(moxParser& parser, TypeHandle dataType, moxAdtProcSymbol::Routine routine);

}  // namespace kx::compiler
