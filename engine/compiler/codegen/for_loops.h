// For ... Next. A For statement calls CheckForVariable, pushes the start, the limit and the step as values of the
// counter's type, and calls EmitForEnter; each name of a Next statement calls CompileNext.
#pragma once

#include <string_view>
#include <vector>

#include "engine/compiler/codegen/labels.h"

namespace kx {
class moxVarSymbol;
}

namespace kx::compiler {

struct ForRecord {
    const moxVarSymbol* counter = nullptr;
    int addressSlot = 0;
    int limitSlot = 0;
    int stepSlot = 0;
    CodePosition exitOperand = kNoPosition;
    CodePosition bodyStart = kNoPosition;
    GeneratedLabel exitLabel = kNoLabel;
};

/// The open loops, the innermost last.
using ForStack = std::vector<ForRecord>;

/// Opens a loop over the variable `name`, which is declared if need be, and emits the addresses that FOR_ENTER takes.
/// False, after a report and with no loop opened, if `name` cannot count.
bool CheckForVariable(moxParser& parser, std::string_view name, TypeHandle suffixType);
/// The type of the innermost loop's counter.
TypeHandle CurrentForType(const moxParser& parser);
void EmitForEnter(moxParser& parser);
/// Closes the innermost loop. `name` is empty for a bare Next.
void CompileNext(moxParser& parser, std::string_view name);

/// The label behind the innermost loop, or `kNoLabel` if none is open.
GeneratedLabel CurrentForLabel(const moxParser& parser);
/// Reports a loop that begins or ends within the block at whose start `CurrentForLabel` gave `noted`, but not both.
void CheckForBlock(moxParser& parser, GeneratedLabel noted);
/// Reports and forgets the loops that are still open at the end of a procedure.
void CloseOpenLoops(moxParser& parser);

}  // namespace kx::compiler
