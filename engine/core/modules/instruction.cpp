// Decoding of p-code instructions by the operand kinds of the opcode table.
#include "engine/core/modules/instruction.h"

#include <cstring>

namespace kx {
namespace {

constexpr size_t kWordSize = 2;
/// The opcode and the length word of a variable-length instruction.
constexpr size_t kVariableHeadSize = kOpcodeSize + kWordSize;

template <class T>
T ValueAt(Code code, size_t offset) {
    T value;
    std::memcpy(&value, code.data() + offset, sizeof value);
    return value;
}

/// ON_GOTO's length word leaves out the opcode; a lock list's counts it and is rounded up to even.
size_t VariableLength(Op op, size_t lengthWord) {
    if (op == Op::ON_GOTO) return lengthWord % kWordSize == 0 ? kOpcodeSize + lengthWord : 0;
    return lengthWord + lengthWord % kWordSize;
}

}  // namespace

size_t VariableInstructionLength(Code code, size_t offset) {
    if (offset + kVariableHeadSize > code.size()) return 0;
    const size_t length = VariableLength(OpcodeAt(code, offset), ValueAt<uint16_t>(code, offset + kOpcodeSize));
    return length >= kVariableHeadSize ? length : 0;
}

std::optional<Instruction> DecodeInstruction(Code code, size_t offset) {
    const size_t length = InstructionLength(code, offset);
    // Built in place: copying it out would wait for each of the narrow stores.
    std::optional<Instruction> decoded;
    if (length == 0) return decoded;

    Instruction& instruction = decoded.emplace();
    instruction.op = OpcodeAt(code, offset);
    instruction.offset = static_cast<uint32_t>(offset);
    instruction.bytes = code.subspan(offset, length);
    const OpcodeInfo& info = instruction.info();
    for (size_t i = 0; i < info.operandCount; ++i) {
        instruction.operands[i] = ReadOperand(instruction.bytes.data(), info.operands[i]);
    }
    return decoded;
}

std::optional<uint16_t> Instruction::target() const {
    // A displacement is always the last operand.
    const size_t count = info().operandCount;
    if (count == 0) return std::nullopt;
    return DisplacementTarget(info().operands[count - 1].kind, operands[count - 1], next());
}

size_t Instruction::caseCount() const {
    return (bytes.size() - kVariableHeadSize) / kWordSize;
}

int16_t Instruction::caseDisplacement(size_t index) const {
    return ValueAt<int16_t>(bytes, kVariableHeadSize + index * kWordSize);
}

uint16_t Instruction::caseTarget(size_t index) const {
    const size_t wordEnd = offset + kVariableHeadSize + (index + 1) * kWordSize;
    return static_cast<uint16_t>(static_cast<int32_t>(wordEnd) + caseDisplacement(index));
}

uint64_t Instruction::bits64() const {
    return ValueAt<uint64_t>(bytes, kOpcodeSize);
}

Code Instruction::lockBytes() const {
    return bytes.subspan(kVariableHeadSize);
}

}  // namespace kx
