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

constexpr std::array<std::string_view, kOpcodeCount> Mnemonics() {
    return {
#define OPCODE(name, ...) #name,
#define OPCODE_AS(name, mnemonic, ...) mnemonic,
#include "engine/core/modules/opcodes.def"
    };
}

constexpr size_t MnemonicBytes() {
    size_t bytes = 0;
    for (std::string_view mnemonic : Mnemonics()) bytes += mnemonic.size() + 1;
    return bytes;
}

/// Every mnemonic, each ended by a NUL, and where each begins. It holds no pointer, so that nothing in it is
/// relocated when the library is loaded: a pointer in each row of the opcode table would have the dynamic loader pass
/// over the whole table before main.
struct MnemonicPool {
    std::array<char, MnemonicBytes()> text{};
    std::array<uint16_t, kOpcodeCount + 1> starts{};
};
static_assert(MnemonicBytes() <= UINT16_MAX);

constexpr MnemonicPool PoolMnemonics() {
    MnemonicPool pool;
    size_t at = 0;
    size_t number = 0;
    for (std::string_view mnemonic : Mnemonics()) {
        pool.starts[number++] = static_cast<uint16_t>(at);
        for (char letter : mnemonic) pool.text[at++] = letter;
        pool.text[at++] = '\0';
    }
    pool.starts[number] = static_cast<uint16_t>(at);
    return pool;
}

constinit const MnemonicPool kMnemonicPool = PoolMnemonics();

}  // namespace

constinit const std::array<OpcodeInfo, kOpcodeCount> OpcodeTable = DescribeOpcodes();
constinit const std::array<uint8_t, kOpcodeCount> OpcodeLengthTable = FillOpcodeLengths();
constinit const std::array<uint32_t, kOpcodeCount> OpcodeKindsTable = FillOpcodeKinds();

std::string_view OpcodeName(Op op) {
    const size_t number = static_cast<size_t>(op);
    if (number >= kOpcodeCount) return "Illegal OpCode";
    const size_t start = kMnemonicPool.starts[number];
    return {&kMnemonicPool.text[start], kMnemonicPool.starts[number + 1] - start - 1};
}

}  // namespace kx
