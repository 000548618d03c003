// Jumps and the labels they lead to: those of the script, and the numbered ones that block statements are built from.
// A jump to a label that is not defined yet is patched when it is. Labels last to the end of their procedure.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

/// A label without a name. They count from 1 in each procedure, so that 0 can stand for none.
using GeneratedLabel = int32_t;
inline constexpr GeneratedLabel kNoLabel = 0;

/// A label of the script has a number too, which its symbol in the instance's label table holds.
struct LabelTable {
    static constexpr int32_t kNoFixup = -1;

    /// A displacement word that waits for its label.
    struct LabelFixup {
        CodePosition displacement;
        int32_t next;
    };

    struct Label {
        CodePosition position = kNoPosition;
        int32_t firstFixup = kNoFixup;
    };

    std::vector<Label> labels;  ///< A label's number is its index plus 1.
    std::vector<LabelFixup> fixups;
};

/// Emits JUMP_W, or a conditional jump on `condition`, to `target` (`kNoPosition` if it is to be patched later).
/// Gives the position of the displacement, or `kNoPosition` when a constant condition means that it is never taken.
CodePosition EmitJump(moxParser& parser, CodePosition target, Op opcode = Op::JUMP_W, ParserValue* condition = nullptr);
/// Makes the displacement word at `displacement`, unless that is `kNoPosition`, lead to `target`.
void PatchJump(moxParser& parser, CodePosition displacement, CodePosition target);

void EmitJumpToLabel(moxParser& parser, std::string_view name);
/// Makes a displacement word that has been emitted lead to the label.
void ResolveJumpToLabel(moxParser& parser, CodePosition displacement, std::string_view name);
void DefineLabel(moxParser& parser, std::string_view name, CodePosition position);

GeneratedLabel NewGeneratedLabel(moxParser& parser);
void EmitJumpToGeneratedLabel(moxParser& parser, GeneratedLabel label, Op opcode = Op::JUMP_W,
                              ParserValue* condition = nullptr);
void DefineGeneratedLabel(moxParser& parser, GeneratedLabel label, CodePosition position);

/// Reports the labels that are jumped to but not defined.
void CheckLabelsDefined(moxParser& parser);
/// Forgets every label, and starts the numbers again.
void ResetGeneratedLabels(moxParser& parser);

}  // namespace kx::compiler
