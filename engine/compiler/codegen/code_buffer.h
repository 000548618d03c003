// The buffer that holds the p-code of the procedure being compiled.
// Writes never pass its end: code that does not fit is dropped, and the next statement reports the procedure too large.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/modules/opcode_descriptions.h"
#include "engine/core/modules/opcodes.h"

namespace kx::compiler {

class moxParser;

/// An offset from the start of the procedure's code.
using CodePosition = int32_t;
inline constexpr CodePosition kNoPosition = -1;

class CodeBuffer {
public:
    /// No statement may start beyond this position.
    static constexpr CodePosition kProcedureLimit = 0x8000;
    static constexpr CodePosition kCapacity = 0x8400;

    /// Where the next instruction goes.
    CodePosition position() const { return size_; }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), static_cast<size_t>(size_)}; }
    std::span<uint8_t> bytes() { return {bytes_.data(), static_cast<size_t>(size_)}; }

    /// Appends an instruction with its 16-bit operands, and gives its position.
    template <typename... Words>
    CodePosition emit(Op opcode, Words... operands) {
        const CodePosition start = size_;
        attributes_ |= kAttributes[static_cast<size_t>(opcode)];
        constexpr auto kLength = static_cast<CodePosition>(2 * (1 + sizeof...(operands)));
        if (size_ + kLength <= kCapacity) {
            uint8_t* at = bytes_.data() + size_;
            size_ += kLength;
            PutWord(at, static_cast<int>(opcode));
            (PutWord(at, static_cast<int>(operands)), ...);
        } else {
            emitWord(static_cast<int>(opcode));
            (emitWord(static_cast<int>(operands)), ...);
        }
        return start;
    }

    /// Appends the low 16 bits of `word`, and gives their position.
    CodePosition emitWord(int word) {
        const CodePosition start = size_;
        if (size_ + 2 > kCapacity) {
            overflowed_ = true;
            return start;
        }
        uint8_t* at = bytes_.data() + size_;
        size_ += 2;
        PutWord(at, word);
        return start;
    }

    /// Appends two byte operands.
    void emitBytePair(uint8_t first, uint8_t second) { emitWord(first | second << 8); }
    void emitBytes(std::span<const uint8_t> bytes);

    /// Overwrites a word emitted earlier. A position outside the code (`kNoPosition`, dropped code) is ignored.
    void patchWord(CodePosition at, int word) {
        if (at < 0 || at + 2 > size_) return;
        bytes_[static_cast<size_t>(at)] = static_cast<uint8_t>(word);
        bytes_[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(word >> 8);
    }

    /// Drops the code from `at` on.
    void truncate(CodePosition at) {
        if (at >= 0 && at < size_) size_ = at;
    }

    /// Empties the buffer for the next procedure.
    void restart();

    /// Whether code was dropped for lack of room, so that the last instruction may be incomplete.
    bool overflowed() const { return overflowed_; }

    /// The position of the current statement's STATEMENT_W, or `kNoPosition`.
    CodePosition statementStart() const { return statementStart_; }
    void markStatementStart() { statementStart_ = size_; }

    /// Whether an instruction that the peephole pass knows has been emitted since the last call.
    bool takeStatementAttributes();

    /// Whether an instruction with a class operand has been emitted since the restart. Code that is detached and
    /// emitted again was emitted here first, so a false answer means that the procedure's code names no class.
    bool mayNameClass() const { return (attributes_ & kNamesClass) != 0; }

private:
    /// Writes a word at `at`, and moves it on.
    static void PutWord(uint8_t*& at, int word) {
        *at++ = static_cast<uint8_t>(word);
        *at++ = static_cast<uint8_t>(word >> 8);
    }

    /// What an opcode tells the passes after code generation: it starts or ends a peephole pattern, or one of its
    /// operands is a class number. One read for each instruction emitted.
    static constexpr uint8_t kInPattern = 1, kNamesClass = 2;
    static constexpr std::array<uint8_t, kOpcodeCount> kAttributes = [] {
        std::array<uint8_t, kOpcodeCount> attributes{};
        const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
        for (size_t number = 0; number < kOpcodeCount; ++number) {
            if (NamesClass(table[number].kinds)) attributes[number] |= kNamesClass;
        }
        for (const Op opcode : {Op::PUSHA_LOC_W, Op::STORE2, Op::STORE4, Op::ADD_I, Op::PUSHI_1})
            attributes[static_cast<size_t>(opcode)] |= kInPattern;
        return attributes;
    }();

    std::array<uint8_t, kCapacity> bytes_;
    CodePosition size_ = 0;
    CodePosition statementStart_ = kNoPosition;
    bool overflowed_ = false;
    /// The kAttributes of the instructions emitted: kInPattern since the statement began, kNamesClass since the
    /// restart.
    uint8_t attributes_ = 0;
};

/// Finishes the previous statement (peephole pass, size limit, temporaries) and emits STATEMENT_W for the next.
/// Gives that instruction's position.
CodePosition EmitStatementLine(moxParser& parser, int line);

/// Ends the compile if a callback has reported a floating-point fault.
void CheckFloatingPointFault(moxParser& parser);

/// Pushes a 16-bit constant in its shortest form.
CodePosition EmitPushInteger(moxParser& parser, int value);

/// Adds a constant to the Long or address on the stack.
void EmitAddLongConstant(moxParser& parser, int value);

}  // namespace kx::compiler
