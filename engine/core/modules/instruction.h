// The one decoder of p-code, shared by the verifier, the listing, the debugger, the peephole pass
// and the interpreter. It never reads outside the code it is given, so it is safe on damaged code.
#pragma once

#include <optional>
#include <span>

#include "engine/core/modules/opcodes.h"
#include "platform/memory/unaligned.h"

namespace kx {

/// The p-code of one procedure, or any run of whole instructions.
using Code = std::span<const uint8_t>;

struct Instruction {
    Op op = Op::NOP;
    uint32_t offset = 0;  ///< from the start of the code
    Code bytes;           ///< the whole instruction, opcode included
    /// The operands in the order of opcodes.def, each extended as its kind says. A variable-length
    /// instruction has its length word here; PUSHI8 has its value in bits64().
    std::array<int32_t, kMaxOperands> operands{};

    const OpcodeInfo& info() const { return InfoOf(op); }
    /// The offset of the instruction that follows.
    uint32_t next() const { return offset + static_cast<uint32_t>(bytes.size()); }

    /// Where a jump, a For instruction, ON_ERROR or RESUME leads. Nothing for any other
    /// instruction, for an On Error mode and for kResumeRetry.
    std::optional<uint16_t> target() const;

    /// The table of ON_GOTO: its size, and entry `index` (from 0) as stored and as a code offset.
    size_t caseCount() const;
    int16_t caseDisplacement(size_t index) const;
    uint16_t caseTarget(size_t index) const;

    /// The immediate of PUSHI8.
    uint64_t bits64() const;
    /// The bytes of MAKE_LOCKLIST, padding included.
    Code lockBytes() const;
};

/// The opcode at `offset`, where there must be room for one.
inline Op OpcodeAt(Code code, size_t offset) {
    return static_cast<Op>(Load<uint16_t>(&code[offset]));
}

/// The value of an operand of the instruction that begins at `instruction`, which must be whole.
inline int32_t ReadOperand(const uint8_t* instruction, const Operand& operand) {
    const uint8_t* const at = instruction + operand.position;
    switch (operand.form) {
        case OperandForm::Byte: return Load<uint8_t>(at);
        case OperandForm::SignedByte: return Load<int8_t>(at);
        case OperandForm::NegativeByte: return Load<uint8_t>(at) - 256;
        case OperandForm::Word: return Load<uint16_t>(at);
        case OperandForm::SignedWord: return Load<int16_t>(at);
        case OperandForm::Long: break;
    }
    return Load<int32_t>(at);
}

/// Where an operand of `kind` leads with `displacement`, counted from `next`, the offset of the following instruction.
/// Nothing for an operand that is no jump, for an On Error mode and for kResumeRetry. A target is a 16-bit code offset.
inline std::optional<uint16_t> DisplacementTarget(OperandKind kind, int32_t displacement, size_t next) {
    const bool leadsSomewhere = kind == OperandKind::Jump ||
                                (kind == OperandKind::Handler && displacement < kOnErrorFirstMode) ||
                                (kind == OperandKind::Resume && displacement != kResumeRetry);
    if (!leadsSomewhere) return std::nullopt;
    return static_cast<uint16_t>(static_cast<int32_t>(next) + displacement);
}

/// The length that ON_GOTO or MAKE_LOCKLIST claims to have; 0 if that is impossible.
size_t VariableInstructionLength(Code code, size_t offset);

/// The whole length of the instruction at `offset`, whose opcode word has been read as `number`; 0 if that is no
/// opcode, its length word is impossible or it runs past the end of the code.
inline size_t InstructionLength(Code code, size_t offset, size_t number) {
    if (number >= kOpcodeCount) return 0;
    const size_t fixed = OpcodeLengthTable[number];
    const size_t length = fixed != kVariableLength ? fixed : VariableInstructionLength(code, offset);
    return offset + length <= code.size() ? length : 0;
}

/// The same where the opcode is still to be read; 0 also if there is no room for one.
inline size_t InstructionLength(Code code, size_t offset) {
    if (offset + kOpcodeSize > code.size()) return 0;
    return InstructionLength(code, offset, static_cast<size_t>(OpcodeAt(code, offset)));
}

/// The instruction at `offset`; nothing where InstructionLength is 0.
std::optional<Instruction> DecodeInstruction(Code code, size_t offset);

/// Calls `visit(op, offset)` for each instruction, which is far cheaper than decoding them all. Returns the offset at
/// which no whole instruction follows.
template <class Visit>
size_t ForEachOpcode(Code code, Visit visit) {
    size_t offset = 0;
    while (offset + kOpcodeSize <= code.size()) {
        const Op op = OpcodeAt(code, offset);
        const size_t length = InstructionLength(code, offset, static_cast<size_t>(op));
        if (length == 0) break;
        visit(op, offset);
        offset += length;
    }
    return offset;
}

/// Walks code: `for (const Instruction& instruction : Instructions(code))`. The walk ends early
/// at anything that does not decode.
class Instructions {
public:
    struct End {};

    class Iterator {
    public:
        Iterator(Code code, size_t offset) : code_(code), current_(DecodeInstruction(code, offset)) {}
        const Instruction& operator*() const { return *current_; }
        void operator++() { current_ = DecodeInstruction(code_, current_->next()); }
        bool operator==(End) const { return !current_; }

    private:
        Code code_;
        std::optional<Instruction> current_;
    };

    explicit Instructions(Code code, size_t start = 0) : code_(code), start_(start) {}
    Iterator begin() const { return {code_, start_}; }
    End end() const { return {}; }

private:
    Code code_;
    size_t start_;
};

}  // namespace kx
