#include "engine/compiler/codegen/peephole.h"

#include <algorithm>
#include <array>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/core/modules/instruction.h"
#include "platform/memory/unaligned.h"

namespace kx::compiler {

namespace {

/// A statement that is still longer than this when shortened is left as it is.
constexpr size_t kMaxOutputSize = 100;

/// Two adjacent instructions, and the one that does the same with the operands of the first.
struct Pattern {
    Op first;
    Op second;
    Op replacement;
};

constexpr Pattern kPatterns[] = {
    {Op::PUSHA_LOC_W, Op::STORE2, Op::STORE_LOC2},
    {Op::PUSHA_LOC_W, Op::STORE4, Op::STORE_LOC4},
    {Op::PUSHI_1, Op::ADD_I, Op::INC_I},
};

const Pattern* MatchPattern(Code instruction, Code following) {
    if (following.size() < kOpcodeSize) return nullptr;
    for (const Pattern& pattern : kPatterns) {
        if (Load<Op>(instruction.data()) == pattern.first && Load<Op>(following.data()) == pattern.second) {
            return &pattern;
        }
    }
    return nullptr;
}

}  // namespace

void RunPeephole(moxParser& parser) {
    CodeBuffer& code = parser.code;
    const CodePosition start = code.statementStart();
    if (!parser.options.peephole || start == kNoPosition || start > code.position()) return;
    if (!code.takeStatementAttributes()) return;

    std::array<uint8_t, kMaxOutputSize> output;
    size_t size = 0;
    for (Code rest = code.bytes().subspan(start); !rest.empty();) {
        const size_t length = InstructionLength(rest, 0);
        if (length == 0 || size + length > output.size()) return;

        const Code instruction = rest.first(length);
        rest = rest.subspan(length);
        std::copy(instruction.begin(), instruction.end(), &output[size]);
        if (const Pattern* pattern = MatchPattern(instruction, rest)) {
            Store<Op>(&output[size], pattern->replacement);
            rest = rest.subspan(kOpcodeSize);
        }
        size += length;
    }
    std::copy_n(output.begin(), size, code.bytes().begin() + start);
    code.truncate(start + static_cast<CodePosition>(size));
}

}  // namespace kx::compiler
