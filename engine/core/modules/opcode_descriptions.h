// The opcode table as a constant expression, for the few files that derive tables of their own from it while compiling.
// Everything else reads OpcodeTable.
#pragma once

#include "engine/core/modules/opcodes.h"

namespace kx {

constexpr std::array<OpcodeInfo, kOpcodeCount> DescribeOpcodes() {
    using namespace operand;
    return {
#define OPCODE(name, number, effect, ...) OpcodeInfo{effect, {__VA_ARGS__}},
#include "engine/core/modules/opcodes.def"
    };
}

}  // namespace kx
