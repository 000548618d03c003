// The opcode tables, built from opcodes.def while compiling.
#include "engine/core/modules/opcodes.h"

#include "engine/core/modules/opcode_descriptions.h"

namespace kx {
namespace {

constexpr bool OpcodesAreInOrder() {
    constexpr size_t numbers[] = {
#define OPCODE(name, number, ...) number,
#include "engine/core/modules/opcodes.def"
    };
    size_t expected = 0;
    for (size_t number : numbers) {
        if (number != expected++) return false;
    }
    return expected == kOpcodeCount;
}
static_assert(OpcodesAreInOrder(), "opcodes.def must list every number once, in order");

static_assert(static_cast<unsigned>(OperandKind::LockList) < 32, "OpcodeInfo::kinds has a bit for each kind");

/// What the decoder and the verifier take for granted: a displacement or a jump table is the last operand, and the
/// index of a Global is the first, followed by nothing or by the member that it goes on to.
constexpr bool OperandsAreInTheirPlaces() {
    for (const OpcodeInfo& info : DescribeOpcodes()) {
        for (size_t i = 0; i < info.operandCount; ++i) {
            using enum OperandKind;
            const OperandKind kind = info.operands[i].kind;
            const bool isLast = i + 1 == info.operandCount;
            if ((kind == Jump || kind == Handler || kind == Resume || kind == JumpTable) && !isLast) return false;
            const bool hasMember = info.operandCount > 1 && info.operands[1].kind == Member;
            if (kind == Global && (i != 0 || (info.operandCount > 1 && !hasMember))) return false;
        }
    }
    return true;
}
static_assert(OperandsAreInTheirPlaces());

constexpr std::array<uint8_t, kOpcodeCount> FillOpcodeLengths() {
    std::array<uint8_t, kOpcodeCount> lengths{};
    size_t number = 0;
    for (const OpcodeInfo& info : DescribeOpcodes()) lengths[number++] = info.length;
    return lengths;
}

constexpr std::array<uint32_t, kOpcodeCount> FillOpcodeKinds() {
    std::array<uint32_t, kOpcodeCount> kinds{};
    size_t number = 0;
    for (const OpcodeInfo& info : DescribeOpcodes()) kinds[number++] = info.kinds;
    return kinds;
}

}  // namespace

constinit const std::array<OpcodeInfo, kOpcodeCount> OpcodeTable = DescribeOpcodes();
constinit const std::array<uint8_t, kOpcodeCount> OpcodeLengthTable = FillOpcodeLengths();
constinit const std::array<uint32_t, kOpcodeCount> OpcodeKindsTable = FillOpcodeKinds();

std::string_view OpcodeName(Op op) {
    return static_cast<size_t>(op) < kOpcodeCount ? InfoOf(op).mnemonic : "Illegal OpCode";
}

}  // namespace kx
