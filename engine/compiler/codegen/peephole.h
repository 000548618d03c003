// The peephole pass of the option "-O": stores into locals and additions of 1 get their short forms.
#pragma once

namespace kx::compiler {

class moxParser;

/// Shortens the code of the current statement, if the option is on. That moves instructions, so run it before taking
/// a position that will be patched or jumped to, and never while an instruction is only half emitted.
void RunPeephole(moxParser& parser);

}  // namespace kx::compiler
