// The instruction set as C++: the opcode enumeration and, for each opcode, its mnemonic, length and
// operands. All of it is derived from opcodes.def at compile time; instruction.h decodes with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace kx {

enum class Op : uint16_t {
#define OPCODE(name, number, ...) name = number,
#include "engine/core/modules/opcodes.def"
};

inline constexpr size_t kOpcodeCount = 451;
inline constexpr size_t kOpcodeSize = 2;
inline constexpr size_t kMaxOperands = 5;

/// PUSHI_0 to PUSHI_31 are consecutive and push their distance from the first.
inline constexpr int kLargestSmallInteger = 31;

/// ON_ERROR operands from this one to kOnErrorNone are modes, not displacements.
inline constexpr uint16_t kOnErrorFirstMode = 0x7FF9;
inline constexpr uint16_t kOnErrorResumeNext = 0x7FFE;
inline constexpr uint16_t kOnErrorNone = 0x7FFF;
/// The RESUME operand (0xFFFF) that runs the failed statement again.
inline constexpr int16_t kResumeRetry = -1;
/// In a lock list: an argument without a lock, and the padding to an even length.
inline constexpr uint8_t kNoLock = 253;

/// What an operand stands for. Operands are unsigned unless it says otherwise here.
enum class OperandKind : uint8_t {
    None,
    Number,           ///< a count, size or code
    Integer,          ///< a signed number
    Negative,         ///< a byte b that stands for b - 256
    Bits,             ///< a 32- or 64-bit immediate of any type
    Line,             ///< a source line, counted from the procedure's first
    Local,            ///< a signed offset from the frame pointer
    Scratch,          ///< an unsigned offset from the frame pointer
    Temp,             ///< an offset into the frame's descriptor area
    Data,             ///< an offset into the module's data
    DataDescr,        ///< an offset into the module's descriptor area
    Global,           ///< an index into the module's table of Globals
    Member,           ///< an offset inside a record
    Constant,         ///< an offset into the constant data
    String,           ///< an offset into the constant data: a length word and the text
    CallDescription,  ///< an offset into the constant data: target, byte count, argument codes
    CallTarget,       ///< an index into the call-target table
    Import,           ///< an index into the library import table
    Procedure,        ///< an index into the procedure table
    External,         ///< an index into the external-declaration table
    Script,           ///< an index into the external-script names
    Class,            ///< a class number of the file, for the module's class map; 0 is no class
    Type,             ///< an index into the type-descriptor table
    Builtin,          ///< a builtin's id
    Jump,             ///< a displacement from the next instruction: a byte forward, a word signed
    Handler,          ///< like a word Jump, or one of the On Error modes
    Resume,           ///< like a word Jump, or kResumeRetry
    JumpTable,        ///< a word L, then (L - 2) / 2 displacements, each from its own end
    LockList,         ///< a word L, the whole instruction's length, then L - 4 bytes
};

/// How the bytes of an operand become its value. A wider immediate gives its first four bytes.
enum class OperandForm : uint8_t { Byte, SignedByte, NegativeByte, Word, SignedWord, Long };

struct Operand {
    OperandKind kind = OperandKind::None;
    uint8_t width = 0;        ///< bytes in the code
    uint8_t reach = 0;        ///< for an offset: the bytes touched there; 0 if only the address is taken
    bool descriptor = false;  ///< for a Global: it is the address of its descriptor that is taken
    // Filled in by OpcodeInfo, so that a decoder need not work them out for each instruction.
    uint8_t position = 0;  ///< of its first byte in the instruction, opcode included
    OperandForm form = OperandForm::Byte;

    /// The same operand touching `bytes` bytes.
    constexpr Operand operator()(uint8_t bytes) const { return {kind, width, bytes}; }

    constexpr bool isSigned() const {
        using enum OperandKind;
        return kind == Integer || kind == Local || kind == Handler || kind == Resume || (kind == Jump && width == 2);
    }

    /// What `form` is, by the kind and the width.
    constexpr OperandForm readForm() const {
        using enum OperandForm;
        if (width == 1) return kind == OperandKind::Negative ? NegativeByte : isSigned() ? SignedByte : Byte;
        if (width == 2) return isSigned() ? SignedWord : Word;
        return Long;
    }
};

/// The operand words of opcodes.def.
namespace operand {
using enum OperandKind;
inline constexpr Operand none{};
inline constexpr Operand numberB{Number, 1}, numberW{Number, 2};
inline constexpr Operand integerB{Integer, 1}, integerW{Integer, 2}, negativeB{Negative, 1};
inline constexpr Operand bits32{Bits, 4}, bits64{Bits, 8};
inline constexpr Operand lineB{Line, 1}, lineW{Line, 2};
inline constexpr Operand localB{Local, 1}, localW{Local, 2};
inline constexpr Operand scratchB{Scratch, 1}, scratchW{Scratch, 2};
inline constexpr Operand tempB{Temp, 1, 8}, tempW{Temp, 2, 8};
inline constexpr Operand dataB{Data, 1}, dataW{Data, 2};
inline constexpr Operand dataDescrB{DataDescr, 1, 8}, dataDescrW{DataDescr, 2, 8};
inline constexpr Operand globalB{Global, 1}, globalW{Global, 2};
inline constexpr Operand globalDescrB{Global, 1, 8, true}, globalDescrW{Global, 2, 8, true};
inline constexpr Operand memberB{Member, 1}, memberW{Member, 2};
inline constexpr Operand constantB{Constant, 1}, constantW{Constant, 2};
inline constexpr Operand stringB{String, 1, 2}, stringW{String, 2, 2};
inline constexpr Operand callDescriptionW{CallDescription, 2, 3}, callTargetW{CallTarget, 2};
inline constexpr Operand importB{Import, 1}, importW{Import, 2};
inline constexpr Operand procedureB{Procedure, 1}, procedureW{Procedure, 2};
inline constexpr Operand externalB{External, 1}, externalW{External, 2}, scriptW{Script, 2};
inline constexpr Operand classB{Class, 1}, classW{Class, 2}, typeW{Type, 2};
inline constexpr Operand builtinB{Builtin, 1}, builtinW{Builtin, 2};
inline constexpr Operand jumpB{Jump, 1}, jumpW{Jump, 2}, handlerW{Handler, 2}, resumeW{Resume, 2};
inline constexpr Operand jumpTable{JumpTable, 2}, lockList{LockList, 2};
}  // namespace operand

/// The length of ON_GOTO and MAKE_LOCKLIST in the tables; InstructionLength gives the real one.
inline constexpr uint8_t kVariableLength = 255;

constexpr uint32_t OperandKindBit(OperandKind kind) {
    return uint32_t{1} << static_cast<unsigned>(kind);
}

/// Whether operands of these kinds (an opcode's OperandKindBits) include a class number. The module's class list must
/// name every class that its code names, or the loader cannot map it.
constexpr bool NamesClass(uint32_t kinds) {
    return (kinds & OperandKindBit(OperandKind::Class)) != 0;
}

/// What an instruction takes from the evaluation stack and puts on it. Values are counted in 4-byte slots, an 8-byte
/// number as two, and in variants, whose size there depends on what they hold. In opcodes.def it is written
/// "taken>given", a letter for each value: s a slot, d an 8-byte number, v a variant. "+nx" among the values taken
/// stands for as many values x as the first Number operand says ("+2n" for twice as many slots); a word names the
/// few whose effect comes from the module's tables.
struct StackEffect {
    enum class Rule : uint8_t {
        Fixed,
        Counted,    ///< and also the values that the first Number operand counts
        Builtin,    ///< the builtin's frame, below which its result slot stays
        Described,  ///< the argument bytes of the call description
        Procedure,  ///< the arguments of the procedure, below which its result slot stays
        CopyBack,   ///< a base, two slots for each level, and the value that the copy kind says
        Unknown,    ///< nothing in the module says how much it takes
    };

    Rule rule = Rule::Fixed;
    uint8_t takenSlots = 0;
    uint8_t takenVariants = 0;
    uint8_t givenSlots = 0;
    uint8_t givenVariants = 0;
    uint8_t countedSlots = 0;  ///< for Counted: slots for each one counted
    uint8_t countedVariants = 0;

    /// The fixed parts again, as slots plus variants times 65,536; isFixed says whether they are all.
    constexpr uint32_t taken() const { return takenSlots | uint32_t{takenVariants} << 16; }
    constexpr bool isFixed() const { return rule == Rule::Fixed; }
    constexpr uint32_t given() const { return givenSlots | uint32_t{givenVariants} << 16; }

    constexpr StackEffect() = default;
    constexpr explicit StackEffect(std::string_view text) {
        using enum Rule;
        constexpr std::pair<std::string_view, Rule> kWords[] = {{"builtin", Builtin},
                                                                {"described", Described},
                                                                {"procedure", Procedure},
                                                                {"copyBack", CopyBack},
                                                                {"unknown", Unknown}};
        for (const auto& [word, named] : kWords) {
            if (text == word) rule = named;
        }
        if (rule != Fixed) return;
        bool giving = false;
        bool counting = false;
        for (const char letter : text) {
            if (letter == '>') giving = true, counting = false;
            if (letter == '+') counting = true;
            if (letter == 'n') rule = Counted, countedSlots = countedSlots == 0 ? 1 : countedSlots;
            if (letter == '2') countedSlots = 2;
            uint8_t& slots = counting ? countedSlots : giving ? givenSlots : takenSlots;
            uint8_t& variants = counting ? countedVariants : giving ? givenVariants : takenVariants;
            if (letter == 's') ++slots;
            if (letter == 'd') slots += 2;
            if (letter == 'v') ++variants, countedSlots = 0;
        }
    }
};

/// The mnemonic is not here but behind OpcodeName: a table without pointers needs no relocation when the library loads.
/// A row takes a power of two in bytes, so that finding one is a shift.
struct alignas(64) OpcodeInfo {
    uint8_t length = kOpcodeSize;  ///< of the whole instruction, or kVariableLength
    uint8_t operandCount = 0;
    uint32_t kinds = 0;  ///< the OperandKindBit of each operand
    std::array<Operand, kMaxOperands> operands{};
    StackEffect stack;

    constexpr OpcodeInfo(std::string_view effect, std::initializer_list<Operand> list) : stack(effect) {
        size_t position = kOpcodeSize;
        for (Operand each : list) {
            if (each.kind == OperandKind::None) continue;
            each.position = static_cast<uint8_t>(position);
            each.form = each.readForm();
            position += each.width;
            operands[operandCount++] = each;
            kinds |= OperandKindBit(each.kind);
            const bool variable = each.kind == OperandKind::JumpTable || each.kind == OperandKind::LockList;
            length = variable ? kVariableLength : static_cast<uint8_t>(length + each.width);
        }
    }
};

static_assert(sizeof(OpcodeInfo) == 64);

/// Indexed by opcode number.
extern const std::array<OpcodeInfo, kOpcodeCount> OpcodeTable;
/// The `length` column of OpcodeTable on its own, for code that only steps.
extern const std::array<uint8_t, kOpcodeCount> OpcodeLengthTable;
/// The `kinds` column, for code that steps on to the instructions with an operand of some kind.
extern const std::array<uint32_t, kOpcodeCount> OpcodeKindsTable;

inline const OpcodeInfo& InfoOf(Op op) {
    return OpcodeTable[static_cast<size_t>(op)];
}

/// The mnemonic; "Illegal OpCode" for a number that is no opcode.
std::string_view OpcodeName(Op op);

/// Whether the instruction begins a statement, with or without a breakpoint on it.
constexpr bool IsStatement(Op op) {
    return op == Op::STATEMENT_B || op == Op::STATEMENT_W || op == Op::BREAKPT_B || op == Op::BREAKPT_W;
}

/// Whether the instruction finds an element of an array, fixed or dynamic, saving its address or not.
constexpr bool IsIndex(Op op) {
    return op == Op::ARRAY_INDEX || op == Op::ARRAY_INDEX_SAVE_B || op == Op::ARRAY_INDEX_SAVE_W ||
           op == Op::DYNARRAY_INDEX || op == Op::DYNARRAY_INDEX_SAVE_B || op == Op::DYNARRAY_INDEX_SAVE_W;
}

/// The locks of one variable, which take nothing from the stack.
constexpr bool IsVariableLock(Op op) {
    return op == Op::LOCK_GLOBALVAR || op == Op::LOCK_MODULEVAR || op == Op::LOCK_PARAM;
}

/// The opcode that pushes `value`, which lies in 0..kLargestSmallInteger.
constexpr Op SmallIntegerOp(int value) {
    return static_cast<Op>(static_cast<int>(Op::PUSHI_0) + value);
}

}  // namespace kx
