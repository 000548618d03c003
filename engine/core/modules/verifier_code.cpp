// The verifier's walk of a procedure's code: where each instruction begins, where its jumps lead, what its operands
// name and how deep the stack is along every path. It runs after the tables are checked, and relies on what they say.
#include <algorithm>
#include <bit>
#include <functional>

#include "engine/core/modules/instruction.h"
#include "engine/core/modules/opcode_descriptions.h"
#include "engine/core/modules/stack_depth.h"
#include "engine/core/modules/verifier_tables.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/builtin_ids.h"
#include "engine/core/symbols/proc_record.h"
#include "platform/memory/unaligned.h"

namespace kx {
namespace {

using namespace verification;
constexpr bool EndsProcedure(Op op) {
    return op == Op::LEAVE || op == Op::HALT || op == Op::JUMP_W;
}

// What an instruction means for the stack walk besides its effect.
constexpr uint8_t kEmptiesStack = 1;  ///< It finds the stack empty, or makes it so: a statement, or LEAVE.
constexpr uint8_t kStops = 2;         ///< The next instruction does not follow it. ERROR always raises.

constexpr std::array<uint8_t, kOpcodeCount> kFlow = [] {
    std::array<uint8_t, kOpcodeCount> flow{};
    for (size_t number = 0; number < kOpcodeCount; ++number) {
        const auto op = static_cast<Op>(number);
        const bool stops =
            EndsProcedure(op) || op == Op::JUMP_B || op == Op::RESUME || op == Op::RESUME_NEXT || op == Op::ERROR;
        flow[number] =
            static_cast<uint8_t>((IsStatement(op) || op == Op::LEAVE ? kEmptiesStack : 0) | (stops ? kStops : 0));
    }
    return flow;
}();

constexpr bool IsNext(Op op) {
    return op >= Op::FOR_NEXT_I && op <= Op::FOR_NEXT_V;
}

/// Whether every value of an operand of this kind is valid, so that there is nothing to check.
constexpr bool TakesAnyValue(OperandKind kind) {
    using enum OperandKind;
    return kind == None || kind == Number || kind == Integer || kind == Negative || kind == Bits || kind == Line ||
           kind == LockList;
}

/// The kinds of operand that lead to another instruction.
constexpr uint32_t kLeadingKinds = OperandKindBit(OperandKind::Jump) | OperandKindBit(OperandKind::Handler) |
                                   OperandKindBit(OperandKind::Resume) | OperandKindBit(OperandKind::JumpTable);

/// The OperandKindBit of each kind that has to be checked.
constexpr uint32_t kCheckedKinds = [] {
    uint32_t kinds = 0;
    for (unsigned kind = 0; kind <= static_cast<unsigned>(OperandKind::LockList); ++kind) {
        if (!TakesAnyValue(static_cast<OperandKind>(kind))) kinds |= OperandKindBit(static_cast<OperandKind>(kind));
    }
    return kinds;
}();

constexpr size_t kLongestFixedLength = [] {
    size_t longest = 0;
    for (const OpcodeInfo& info : DescribeOpcodes()) {
        if (info.length != kVariableLength) longest = std::max<size_t>(longest, info.length);
    }
    return longest;
}();

constexpr bool EveryReachHasABit() {
    for (const OpcodeInfo& info : DescribeOpcodes()) {
        for (const Operand& operand : info.operands) {
            if (IsPlainArea(operand.kind) && ReachBit(operand.reach) == 0) return false;
        }
    }
    return true;
}
static_assert(EveryReachHasABit());

/// What the walk along the code needs of an opcode, read once for each instruction.
struct alignas(32) Step {
    /// As StackEffect::taken and given, except for an instruction that must go the slow way: one whose effect is not
    /// fixed, or that stops, leads elsewhere, has a variable length or a place of its own. That takes nothing and gives
    /// the sign bits, which no depth can then lose, since neither half of a known one reaches them.
    uint32_t taken = 0;
    uint32_t given = 0;
    uint32_t emptyMask = 0;  ///< All ones where the stack must be empty: a statement begins, or LEAVE returns.
    uint8_t length = 0;
    uint8_t flags = 0;
    // The one operand to check where kChecksArea is set: where it is, how to read it, where it points.
    uint8_t position = 0;
    uint8_t reachBit = 0;
    uint8_t area = 0;   ///< an Area
    uint8_t shift = 0;  ///< that extends the sign of the operand
    uint16_t mask = 0;  ///< of the operand's bytes in a word
};

constexpr uint8_t kHasChecks = 1;     ///< It has operands to check, or is one of the instructions below.
constexpr uint8_t kChecksArea = 2;    ///< Its only one is an offset into an area, which `area` says.
constexpr uint8_t kClears = 4;        ///< CLEARA, which may begin a For statement,
constexpr uint8_t kEntersFor = 8;     ///< and a For, which notes the slot that its statement cleared.
constexpr uint8_t kWideOperand = 16;  ///< That operand is a word.
constexpr uint8_t kSignedOperand = 32;
constexpr uint8_t kStoresFixed = 64;  ///< STORE_FIXED_W, which is checked against what the address before it names,
constexpr uint8_t kCopiesBack = 128;  ///< as a copy back is.
constexpr uint8_t kLooksBefore = kClears | kEntersFor | kStoresFixed | kCopiesBack;

constexpr bool IsArea(OperandKind kind) {
    return IsPlainArea(kind) || kind == OperandKind::Temp || kind == OperandKind::DataDescr;
}

constexpr std::array<Step, kOpcodeCount> kSteps = [] {
    std::array<Step, kOpcodeCount> steps{};
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (size_t number = 0; number < kOpcodeCount; ++number) {
        const OpcodeInfo& info = table[number];
        const auto op = static_cast<Op>(number);
        Step& step = steps[number];
        const bool variable = info.length == kVariableLength;
        const bool slow = (kFlow[number] & kStops) != 0 || (info.kinds & kLeadingKinds) != 0 || variable || IsEnter(op);
        const bool quick = !slow && info.stack.isFixed();
        step.taken = quick ? info.stack.taken() : 0;
        step.given = quick ? info.stack.given() : stack_depth::kSignBits;
        step.emptyMask = (kFlow[number] & kEmptiesStack) != 0 ? 0xFFFFFFFF : 0;
        step.length = variable ? 0 : info.length;
        if (op == Op::STORE_FIXED_W) step.flags |= kHasChecks | kStoresFixed;
        if (op == Op::OP_COPYBK_B || op == Op::OP_COPYBK_W) step.flags |= kHasChecks | kCopiesBack;
        if (op == Op::CLEARA) step.flags |= kHasChecks | kClears;
        if (op >= Op::FOR_ENTER_I && op <= Op::FOR_ENTER_V) step.flags |= kHasChecks | kEntersFor;
        size_t checked = 0;
        for (size_t i = 0; i < info.operandCount; ++i) {
            const Operand& operand = info.operands[i];
            if ((OperandKindBit(operand.kind) & kCheckedKinds) == 0) continue;
            step.flags |= kHasChecks;
            if (++checked > 1 || !IsArea(operand.kind)) {
                step.flags &= ~(kChecksArea | kWideOperand | kSignedOperand);
                continue;
            }
            using enum OperandKind;
            const bool inStorage = operand.kind == Data || operand.kind == DataDescr;
            const bool inDescriptors = operand.kind == Temp || operand.kind == DataDescr;
            step.flags |=
                kChecksArea | (operand.width == 2 ? kWideOperand : 0) | (operand.isSigned() ? kSignedOperand : 0);
            step.area = static_cast<uint8_t>((inStorage ? 1 : 0) + (inDescriptors ? 2 : 0));
            step.shift = operand.isSigned() ? (operand.width == 2 ? 16 : 24) : 0;
            step.mask = operand.width == 2 ? 0xFFFF : 0xFF;
            step.position = operand.position;
            step.reachBit = AccessBit(operand);
        }
    }
    return steps;
}();

/// By opcode: the last operand where it is a Jump, and none elsewhere.
constexpr std::array<Operand, kOpcodeCount> kJumps = [] {
    std::array<Operand, kOpcodeCount> jumps{};
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (size_t number = 0; number < kOpcodeCount; ++number) {
        const OpcodeInfo& info = table[number];
        if (info.operandCount != 0 && info.operands[info.operandCount - 1].kind == OperandKind::Jump) {
            jumps[number] = info.operands[info.operandCount - 1];
        }
    }
    return jumps;
}();

/// In kFixedEffects.taken, for an effect that is not fixed: no fixed one takes so much.
constexpr uint32_t kNotFixed = 0xFFFFFFFF;

/// By opcode, for the slow way: StackEffect::taken, or kNotFixed; and StackEffect::given.
struct FixedEffects {
    std::array<uint32_t, kOpcodeCount> taken{};
    std::array<uint32_t, kOpcodeCount> given{};
};

constexpr FixedEffects kFixedEffects = [] {
    FixedEffects effects;
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (size_t number = 0; number < kOpcodeCount; ++number) {
        const StackEffect& effect = table[number].stack;
        effects.taken[number] = effect.isFixed() ? effect.taken() : kNotFixed;
        effects.given[number] = effect.given();
    }
    return effects;
}();

/// The operands of an opcode that have to be checked, for the instructions that go the slow way.
struct CheckedOperands {
    uint8_t count = 0;
    std::array<Operand, kMaxOperands> operands{};
    std::array<uint8_t, kMaxOperands> positions{};  ///< among the instruction's operands
    std::array<uint8_t, kMaxOperands> reachBits{};
};

constexpr std::array<CheckedOperands, kOpcodeCount> kCheckedOperands = [] {
    std::array<CheckedOperands, kOpcodeCount> all{};
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (size_t number = 0; number < kOpcodeCount; ++number) {
        const OpcodeInfo& info = table[number];
        CheckedOperands& checked = all[number];
        for (size_t i = 0; i < info.operandCount; ++i) {
            const Operand& operand = info.operands[i];
            if ((OperandKindBit(operand.kind) & kCheckedKinds) == 0) continue;
            checked.operands[checked.count] = operand;
            checked.positions[checked.count] = static_cast<uint8_t>(i);
            checked.reachBits[checked.count++] = AccessBit(operand);
        }
    }
    return all;
}();

/// The lengths and operands of the Next and the For of Integers, which those of the other types share but for the
/// reach of the step and the limit.
constexpr OpcodeInfo kNextForm = DescribeOpcodes()[static_cast<size_t>(Op::FOR_NEXT_I)];
constexpr OpcodeInfo kForForm = DescribeOpcodes()[static_cast<size_t>(Op::FOR_ENTER_I)];

constexpr bool AllLaidOutAs(Op first, Op last, const OpcodeInfo& form) {
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (auto number = static_cast<size_t>(first); number <= static_cast<size_t>(last); ++number) {
        const OpcodeInfo& info = table[number];
        if (info.length != form.length || info.operandCount != form.operandCount) return false;
        for (size_t i = 0; i < info.operandCount; ++i) {
            if (info.operands[i].position != form.operands[i].position ||
                info.operands[i].form != form.operands[i].form) {
                return false;
            }
        }
    }
    return true;
}
static_assert(AllLaidOutAs(Op::FOR_NEXT_I, Op::FOR_NEXT_V, kNextForm));
static_assert(AllLaidOutAs(Op::FOR_ENTER_I, Op::FOR_ENTER_V, kForForm));

constexpr std::array<uint8_t, kOpcodeCount> kLengths = [] {
    std::array<uint8_t, kOpcodeCount> lengths{};
    const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
    for (size_t number = 0; number < kOpcodeCount; ++number) lengths[number] = table[number].length;
    return lengths;
}();

constexpr size_t LengthOf(Op op) {
    return kLengths[static_cast<size_t>(op)];
}

class Verifier : ModuleTables {
public:
    using ModuleTables::ModuleTables;

    /// Throws a ModuleFault.
    void verify() {
        checkTables();
        for (const ProcTableEntry& procedure : module_.procedures) {
            ++place_.procedure;
            enterProcedure(procedure);
            if (!procedure.code.empty()) checkCode(procedure.code);
        }
    }

private:
    /// A jump may lead forward, so every instruction is found before any operand is checked. This and the walk are kept
    /// out of line, which leaves the registers to their loops.
    [[gnu::noinline]] void checkCode(Code code) {
        stackFault_.reset();
        findInstructions(code);
        for (const InstructionPlace& instruction : later_) checkSpecially(code, instruction);
        // Found on the way, but said only now: what is wrong with an operand explains more.
        if (stackFault_) throw *stackFault_;
    }

    /// An instruction that has something to check.
    struct InstructionPlace {
        uint32_t offset;
        uint32_t length;
    };

    /// Marks where each instruction begins and walks the stack along. Most instructions have a fixed effect on a known
    /// depth and nothing leads to them or from them: they cost a read of their Step, and their operands are checked on
    /// the way. Anything else goes the slow way, and has its operands checked once every instruction is known.
    [[gnu::noinline]] void findInstructions(Code code) {
        const size_t size = code.size();
        isStart_.assign(size, 0);
        // Read only where a jump has arrived or the walk has been, so it need not be cleared.
        if (arriving_.size() < size) {
            arriving_.resize(size);
            arrivedFrom_.resize(size);
        }
        later_.clear();
        forwardTargets_.clear();
        arrivals_.clear();
        nextArrival_ = kNowhere;
        lastSlow_ = slowEnd_ = 0;
        clearedAt_ = 0;
        stackFaulted_ = false;
        Walk walk{code.data(), isStart_.data(), arriving_.data()};
        // Where a whole instruction of any fixed length and the next opcode fit, the quick way need not look at the
        // end of the code.
        while (walk.offset + kRoom <= size) {
            if (!stepOnce<false>(code, walk)) break;
        }
        while (walk.offset + kOpcodeSize <= size) {
            if (!stepOnce<true>(code, walk)) break;
        }
        place_.codeOffset = static_cast<int>(walk.offset);
        require(walk.offset == size, "the code is not whole instructions");
        require(size != 0 && slowEnd_ == size && EndsProcedure(OpcodeAt(code, lastSlow_)),
                "execution can run past the end of the code");
        for (const auto& [target, from] : forwardTargets_) {
            place_.codeOffset = static_cast<int>(from);
            checkTarget(target, size);
        }
    }

    static constexpr size_t kRoom = kLongestFixedLength + kOpcodeSize;
    static constexpr size_t kNowhere = SIZE_MAX;

    struct Walk {
        const uint8_t* bytes;
        uint8_t* isStart;
        uint32_t* arriving;  // of Depth
        size_t offset = 0;
        uint32_t depth = 0;
    };

    /// Goes past one instruction; false where no whole one is found.
    template <bool kNearTheEnd>
    [[gnu::always_inline]] bool stepOnce(Code code, Walk& walk) {
        const size_t offset = walk.offset;
        const size_t number = Load<uint16_t>(walk.bytes + offset);
        if (number >= kOpcodeCount) return false;
        const Step& step = kSteps[number];
        const Depth rest = walk.depth - step.taken;
        const Depth after = rest + step.given;
        // As ApplyFixed, whose test of the depth itself this needs not: a depth with a sign bit set has 0xFFFE or more
        // in each half, which nothing taken brings below 0x8000; and one that goes the slow way is given the sign.
        if ((((rest | after) & kSignBits) | (walk.depth & step.emptyMask)) == 0 && offset < nextArrival_) [[likely]] {
            const size_t length = step.length;
            if (kNearTheEnd && offset + length > code.size()) return false;
            // Nothing has marked it: no jump leads here.
            walk.isStart[offset] = kStarts;
            walk.arriving[offset] = walk.depth;
            walk.depth = after;
            if ((step.flags & kHasChecks) != 0) checkOnTheWay<kNearTheEnd>(code, offset, step);
            walk.offset = offset + length;
            return true;
        }
        size_t length = step.length;
        if (length == 0) length = VariableInstructionLength(code, offset);
        if (length == 0 || offset + length > code.size()) return false;
        // ENTER is left out: nothing may jump to it.
        walk.isStart[offset] |= offset != 0 ? kStarts : 0;
        walk.depth = stepSlowly(code, offset, length, walk.depth);
        const InstructionPlace place{static_cast<uint32_t>(offset), static_cast<uint32_t>(length)};
        if ((step.flags & kHasChecks) != 0) checkOperands(code, place);
        if (IsEnter(static_cast<Op>(number)) || IsNext(static_cast<Op>(number))) later_.push_back(place);
        lastSlow_ = offset;
        walk.offset = offset + length;
        slowEnd_ = walk.offset;
        return true;
    }

    void checkTarget(uint16_t target, size_t size) const {
        require(target < size && (isStart_[target] & kStarts) != 0, "a jump does not lead to an instruction");
    }

    /// A way back closes a loop, which must pass a statement: the host sees the run only there, and could otherwise
    /// never stop it. Since every loop goes back somewhere, leading back to a statement is enough.
    void checkTargetBehind(Code code, uint16_t target) const {
        checkTarget(target, code.size());
        require(IsStatement(OpcodeAt(code, target)), "a loop passes no statement");
    }

    template <bool kNearTheEnd>
    [[gnu::always_inline]] void checkOnTheWay(Code code, size_t offset, const Step& step) {
        if ((step.flags & kChecksArea) == 0) [[unlikely]] {
            if ((step.flags & kStoresFixed) != 0) {
                checkFixedStore(code, offset);
                return;
            }
            if ((step.flags & kClears) != 0) {
                noteClearing(offset);
                return;
            }
            checkOperands(code, {static_cast<uint32_t>(offset), step.length});
            return;
        }
        const uint8_t* const at = code.data() + offset + step.position;
        // Away from the end, the word there lies inside the code even where the operand is a byte.
        const uint32_t bits = kNearTheEnd ? ((step.flags & kWideOperand) != 0 ? Load<uint16_t>(at) : *at)
                                          : Load<uint16_t>(at) & step.mask;
        const int value = static_cast<int32_t>(bits << step.shift) >> step.shift;
        const AreaView& area = areas_[step.area];
        const auto index = static_cast<uint64_t>(value - area.origin);
        if (index >= area.size || (area.bits[index] & step.reachBit) == 0) [[unlikely]]
            checkOperands(code, {static_cast<uint32_t>(offset), step.length});
    }

    /// The commonest kinds are checked here, and the rest by checkOperand, which also says what is wrong.
    [[gnu::noinline]] void checkOperands(Code code, const InstructionPlace& instruction) {
        const uint8_t* const bytes = &code[instruction.offset];
        const CheckedOperands& checked = kCheckedOperands[Load<uint16_t>(bytes)];
        for (size_t i = 0; i < checked.count; ++i) {
            const Operand& operand = checked.operands[i];
            const int value = ReadOperand(bytes, operand);
            using enum OperandKind;
            switch (operand.kind) {
                case Local:
                case Scratch:
                    if (frameReaches_.allows(value, checked.reachBits[i])) continue;
                    break;
                case Data:
                    if (storageReaches_.allows(value, checked.reachBits[i])) continue;
                    break;
                case Builtin:
                    if (static_cast<size_t>(value) < kBuiltinCount && findsTheContext(code, instruction.offset)) {
                        continue;
                    }
                    break;
                case Jump: {
                    const auto target = static_cast<uint16_t>(instruction.offset + instruction.length + value);
                    if (target > instruction.offset) {
                        forwardTargets_.push_back({target, instruction.offset});
                    } else {
                        place_.codeOffset = static_cast<int>(instruction.offset);
                        checkTargetBehind(code, target);
                    }
                    continue;
                }
                default: break;
            }
            checkOperand(code, instruction, checked.positions[i]);
        }
        const uint8_t flags = kSteps[Load<uint16_t>(bytes)].flags;
        if ((flags & kLooksBefore) != 0) [[unlikely]] {
            if ((flags & kStoresFixed) != 0) checkFixedStore(code, instruction.offset);
            if ((flags & kCopiesBack) != 0) checkCopyBack(code, instruction.offset);
            if ((flags & kClears) != 0) noteClearing(instruction.offset);
            if ((flags & kEntersFor) != 0) noteFor(code, instruction.offset);
        }
    }

    /// Whether the one way into the instruction at `offset` is from the one before it, which then says what it finds
    /// on the stack; a jump back to it is refused from now on.
    bool comesOnlyFromBefore(size_t offset) {
        if ((isStart_[offset] & kArrives) != 0) return false;
        isStart_[offset] |= kSealed;
        return true;
    }

    /// STORE_FIXED_W writes as many bytes as it says at the address on top of the stack. Where the instruction just
    /// before pushed that address, and the one way into the store is from it, the module's tables say what lies there:
    /// a fixed-length string, which must have room for them all, or storage that no variable takes. A jump back to the
    /// store is refused, as one between a builtin and its context is.
    [[gnu::noinline]] void checkFixedStore(Code code, size_t offset) {
        if (!comesOnlyFromBefore(offset)) return;
        // A store into a module's variable or a parameter has the lock of that variable between it and the address,
        // which leaves the stack as it is.
        size_t address = previousInstruction(offset);
        while (IsVariableLock(OpcodeAt(code, address)) && address != 0 && comesOnlyFromBefore(address)) {
            address = previousInstruction(address);
        }
        // ENTER at 0 comes before a store of an address that it did not push, and so does anything else below.
        const uint8_t* const before = &code[address];
        const Op op = static_cast<Op>(Load<uint16_t>(before));
        const auto operand = [&](size_t index) { return ReadOperand(before, InfoOf(op).operands[index]); };
        const size_t length = Load<uint16_t>(&code[offset + kOpcodeSize]);
        size_t room = length;
        using enum Op;
        switch (op) {
            case PUSHA_LOC_B:
            case PUSHA_LOC_W: room = roomIn(frameVariables_, operand(0), length); break;
            case PUSHA_MD_B:
            case PUSHA_MD_W: room = roomIn(storageVariables_, operand(0), length); break;
            case PUSHA_GLOBAL_B:
            case PUSHA_GLOBAL_W: room = roomInGlobal(static_cast<size_t>(operand(0)), 0); break;
            case PUSHA_GLOBAL_MEM_B:
            case PUSHA_GLOBAL_MEM_W: room = roomInGlobal(static_cast<size_t>(operand(0)), operand(1)); break;
            case PUSH_ADDR_MEM_B:
            case PUSH_ADDR_MEM_W:
                if (const std::optional<TypeHandle> record = parameterType(operand(0))) {
                    room = fixedRoom(*record, static_cast<size_t>(operand(1)));
                }
                break;
            // A member of an element, or an element itself.
            case ADDL_CONST_B:
            case ADDL_CONST_W:
                if (comesOnlyFromBefore(before - code.data())) {
                    room = roomInElement(code, previousInstruction(before - code.data()), operand(0), length);
                }
                break;
            default:
                if (IsIndex(op)) room = roomInElement(code, before - code.data(), 0, length);
                break;
        }
        if (length <= room) return;
        place_.codeOffset = static_cast<int>(offset);
        require(false, "a fixed-length store is longer than its destination");
    }

    /// The room for a fixed-length store at `member` inside the element that the instruction at `index` finds, as
    /// roomIn has it: where the array whose descriptor the instruction before it names is a variable, its elements'
    /// type says; `length` where nothing is known.
    size_t roomInElement(Code code, size_t index, int member, size_t length) {
        if (!IsIndex(OpcodeAt(code, index)) || !comesOnlyFromBefore(index)) return length;
        const std::optional<TypeHandle> element = elementTypeAt(code, previousInstruction(index));
        if (!element) return length;
        if (member < 0) return 0;
        return fixedRoom(*element, static_cast<size_t>(member));
    }

    /// The element type of the array variable whose descriptor the instruction at `offset` pushes the address of, if
    /// it is one.
    std::optional<TypeHandle> elementTypeAt(Code code, size_t offset) const {
        const Op op = OpcodeAt(code, offset);
        const int at = ReadOperand(&code[offset], InfoOf(op).operands[0]);
        const auto slotType = [&](const std::vector<Slot>& slots) {
            const auto slot = static_cast<size_t>(at) / kDescriptorSlotSize;
            return at >= 0 && slot < slots.size() && slots[slot].isTaken ? slots[slot].type : TypeHandle{};
        };
        TypeHandle type;
        using enum Op;
        switch (op) {
            case PUSHA_LOC_DESCR_B:
            case PUSHA_LOC_DESCR_W: type = slotType(descriptorSlots_); break;
            case PUSHA_MD_DESCR_B:
            case PUSHA_MD_DESCR_W: type = slotType(storageSlots_); break;
            case PUSHA_GLOBAL_B:
            case PUSHA_GLOBAL_W:
                if (static_cast<size_t>(at) < module_.globals.size()) type = module_.globals[at].type;
                break;
            // An array passed as a parameter has no descriptor of its own: its number is its element type's.
            case PUSH_ADDR_B:
            case PUSH_ADDR_W:
                if (const std::optional<TypeHandle> parameter = parameterType(at); parameter && parameter->isArray()) {
                    return parameter->element();
                }
                return std::nullopt;
            default: break;
        }
        // The tables have checked that the number of an array variable names its descriptor.
        if (!type.isArray()) return std::nullopt;
        return module_.types[type.number].elementType;
    }

    /// A copy back writes the argument into the variable whose address is on top of the stack, at the member offset;
    /// with levels of subscripts, it reads the descriptor of an array there. Where the instruction just before pushed
    /// that address, what it names must have room for that.
    [[gnu::noinline]] void checkCopyBack(Code code, size_t offset) {
        const uint8_t* const bytes = &code[offset];
        const OpcodeInfo& info = InfoOf(OpcodeAt(code, offset));
        const int levels = ReadOperand(bytes, info.operands[0]);
        // Whatever it copies.
        if (levels > 0) checkSubscriptLevels(code, offset, levels);
        if (!comesOnlyFromBefore(offset)) return;
        const int kind = ReadOperand(bytes, info.operands[1]);
        const int member = ReadOperand(bytes, info.operands[2]);
        const auto length = static_cast<size_t>(ReadOperand(bytes, info.operands[3]));
        // As the interpreter numbers what it copies: a Variant, a fixed-length String, a String, and 2, 4 or 8 bytes.
        constexpr int kFixedString = 1;
        constexpr std::array<uint8_t, 6> kWidths = {16, 0, 8, 2, 4, 8};
        const bool copiesFixed = kind == kFixedString;
        const size_t copied = kind >= 0 && kind < 6 ? kWidths[kind] : 0;
        if (copied == 0 && !copiesFixed) return;
        const bool isFixed = levels == 0 && copiesFixed;
        const size_t width = levels > 0 ? kDescriptorSlotSize : copied;

        const size_t beforeOffset = previousInstruction(offset);
        const uint8_t* const before = &code[beforeOffset];
        const Op op = OpcodeAt(code, beforeOffset);
        const int base = ReadOperand(before, InfoOf(op).operands[0]);
        const int at = base + member;
        const uint8_t reach = ReachBit(width);
        bool fits = true;
        using enum Op;
        switch (op) {
            case PUSHA_LOC_B:
            case PUSHA_LOC_W:
                fits = isFixed ? roomIn(frameVariables_, at, length) >= length : frameReaches_.allows(at, reach);
                break;
            case PUSHA_MD_B:
            case PUSHA_MD_W:
                fits = isFixed ? roomIn(storageVariables_, at, length) >= length : storageReaches_.allows(at, reach);
                break;
            case PUSHA_LOC_DESCR_B:
            case PUSHA_LOC_DESCR_W:
            case PUSHA_MD_DESCR_B:
            case PUSHA_MD_DESCR_W: fits = member == 0 && width == kDescriptorSlotSize; break;
            case PUSHA_GLOBAL_B:
            case PUSHA_GLOBAL_W: {
                if (static_cast<size_t>(base) >= module_.globals.size()) break;
                const GlobalVarEntry& global = module_.globals[static_cast<size_t>(base)];
                if (isFixed) {
                    fits = roomInGlobal(static_cast<size_t>(base), member) >= length;
                } else if (global.type.isRecord() && !global.type.isArray()) {
                    fits = recordAllows(global.type.number, member, reach);
                } else {
                    fits = member == 0 && width <= global.size;
                }
                break;
            }
            // A by-reference parameter, whose type says what its address leads to.
            case PUSH_ADDR_B:
            case PUSH_ADDR_W:
                if (const std::optional<TypeHandle> type = parameterType(base)) {
                    fits = levels == 0 ? fitsValue(*type, member, copied, copiesFixed, length)
                                       : !type->isArray() || member == 0;
                }
                break;
            default: break;
        }
        // The element of one level of subscripts is found at the offset pushed before its index, and what lies there
        // is known where the array is a variable.
        if (fits && levels == 1) fits = fitsElement(code, beforeOffset, copied, copiesFixed, length);
        place_.codeOffset = static_cast<int>(offset);
        require(fits, "a copy back writes outside the variable it names");
    }

    /// A copy back through subscripts pops the offset in the element and the index of each level from below the
    /// address that the instruction before it pushes. No record holds an array that code can look into, so there is one
    /// level at most, and the statement pushes both just before the address, so that they are there to pop. Where the
    /// address is a variable's or a parameter's, that is an array.
    void checkSubscriptLevels(Code code, size_t offset, int levels) {
        place_.codeOffset = static_cast<int>(offset);
        require(levels == 1, "a copy back goes through more subscripts than an array has");
        const size_t base = previousInstruction(offset);
        const Op op = OpcodeAt(code, base);
        using enum Op;
        const bool tablesTell = op == PUSHA_LOC_B || op == PUSHA_LOC_W || op == PUSHA_MD_B || op == PUSHA_MD_W ||
                                op == PUSHA_LOC_DESCR_B || op == PUSHA_LOC_DESCR_W || op == PUSHA_MD_DESCR_B ||
                                op == PUSHA_MD_DESCR_W || op == PUSHA_GLOBAL_B || op == PUSHA_GLOBAL_W ||
                                op == PUSH_ADDR_B || op == PUSH_ADDR_W;
        require(!tablesTell || elementTypeAt(code, base), "a copy back goes through subscripts of what is no array");
        const auto pushesOneSlot = [&](size_t at) {
            const auto number = static_cast<size_t>(OpcodeAt(code, at));
            return kFixedEffects.taken[number] == 0 && kFixedEffects.given[number] == stack_depth::Pack(1, 0) &&
                   comesOnlyFromBefore(at);
        };
        const size_t index = previousInstruction(base);
        const bool pushed = base != 0 && comesOnlyFromBefore(offset) && comesOnlyFromBefore(base) && index != 0 &&
                            pushesOneSlot(index) && previousInstruction(index) != 0 &&
                            IntegerPushedAt(code, previousInstruction(index)) &&
                            comesOnlyFromBefore(previousInstruction(index));
        require(pushed, "a copy back's subscripts are not pushed before its variable");
    }

    /// Whether a copy of `width` bytes, or a fixed-length one of `length`, fits at `at` inside a value of the type.
    /// Types whose values the tables do not lay out are taken as they are.
    bool fitsValue(TypeHandle type, int at, size_t width, bool isFixed, size_t length) const {
        if (type.isArray()) return at == 0 && width == kDescriptorSlotSize && !isFixed;
        if (isFixed) return at >= 0 && fixedRoom(type, static_cast<size_t>(at)) >= length;
        if (type.isRecord()) return recordAllows(type.number, at, ReachBit(width));
        const int size = valueSize(type, module_.types.size());
        return size == 0 || (at == 0 && width <= static_cast<size_t>(size));
    }

    /// Whether the element copy fits the element that the array at `base` holds, when its index and the offset in it
    /// were pushed just before.
    bool fitsElement(Code code, size_t base, size_t width, bool isFixed, size_t length) {
        const std::optional<TypeHandle> element = elementTypeAt(code, base);
        if (!element || !comesOnlyFromBefore(base)) return true;
        const size_t index = previousInstruction(base);
        if (index == 0 || !comesOnlyFromBefore(index)) return true;
        const size_t pushed = previousInstruction(index);
        const std::optional<int> at = IntegerPushedAt(code, pushed);
        if (!at) return true;
        return fitsValue(*element, *at, width, isFixed, length);
    }

    /// The constant that the instruction at `offset` pushes, if it pushes one.
    static std::optional<int> IntegerPushedAt(Code code, size_t offset) {
        const Op op = OpcodeAt(code, offset);
        const auto number = static_cast<int>(op);
        if (number >= static_cast<int>(Op::PUSHI_0) && number <= static_cast<int>(SmallIntegerOp(kLargestSmallInteger)))
            return number - static_cast<int>(Op::PUSHI_0);
        if (op == Op::PUSHI2) return ReadOperand(&code[offset], InfoOf(op).operands[0]);
        return std::nullopt;
    }

    /// Where the instruction before the one at `offset` begins; the walk has passed both.
    size_t previousInstruction(size_t offset) const {
        // Most are short enough to be found among the eight marks before it, read at once.
        constexpr uint64_t kEachStarts = 0x0101010101010101 * kStarts;
        if (offset >= sizeof(uint64_t)) {
            const uint64_t marks = Load<uint64_t>(&isStart_[offset - sizeof(uint64_t)]) & kEachStarts;
            if (marks != 0) return offset - sizeof(uint64_t) + static_cast<size_t>(std::bit_width(marks) - 1) / 8;
        }
        while (offset > 0 && (isStart_[--offset] & kStarts) == 0) {
        }
        return offset;
    }

    static constexpr bool IsLock(Op op) {
        return IsVariableLock(op) || op == Op::LOCK_TWO_B || op == Op::MAKE_LOCKLIST;
    }

    /// A builtin takes the context from the top of the stack, where PUSH_CONTEXT put it just before, or before the
    /// locks of its arguments, or before a jump to the next instruction. The one way into each instruction of that run
    /// is from the one before, and it is sealed against jumps back.
    [[gnu::noinline]] bool findsTheContext(Code code, size_t offset) {
        for (size_t at = offset;;) {
            const size_t before = previousInstruction(at);
            // ENTER is the one instruction at 0.
            if (before == 0) return false;
            const Op op = OpcodeAt(code, before);
            const bool jumps = op == Op::JUMP_B || op == Op::JUMP_W;
            const bool arrives = (isStart_[at] & kArrives) != 0;
            if (arrives != jumps || (arrives && arrivedFrom_[at] != before)) return false;
            isStart_[at] |= kSealed;
            if (op == Op::PUSH_CONTEXT) return true;
            if (!IsLock(op) && !jumps) return false;
            at = before;
        }
    }

    void checkSpecially(Code code, const InstructionPlace& instruction) {
        const Op op = OpcodeAt(code, instruction.offset);
        place_.codeOffset = static_cast<int>(instruction.offset);
        require(instruction.offset == 0 || !IsEnter(op), "ENTER stands inside a procedure");
        if (IsNext(op)) checkNext(code, instruction.offset);
    }

    /// A Next that goes back to the body of a For belongs to it: it is of the For's type, reads the counter's address,
    /// the step and the limit where the For keeps them and leaves the loop just after it. One that nothing enters is a
    /// loop that never ran, and falls through. The address of the counter lies apart from the step and the limit.
    void checkNext(Code code, size_t offset) {
        constexpr size_t kCounter = 0, kStep = 1, kLimit = 2, kJump = 4;
        // Both are whole instructions, laid out alike for every type.
        const uint8_t* const nextBytes = &code[offset];
        const auto operand = [&](size_t index) { return ReadOperand(nextBytes, kNextForm.operands[index]); };
        const Op next = OpcodeAt(code, offset);
        const auto body = static_cast<uint16_t>(offset + kNextForm.length + operand(kJump));
        const size_t enter = body - kForForm.length;
        const bool followsFor = body >= kForForm.length && (isStart_[enter] & kStarts) != 0 &&
                                OpcodeAt(code, enter) >= Op::FOR_ENTER_I && OpcodeAt(code, enter) <= Op::FOR_ENTER_V;
        if (followsFor) {
            const uint8_t* const forBytes = &code[enter];
            const auto forOperand = [&](size_t index) { return ReadOperand(forBytes, kForForm.operands[index]); };
            require(static_cast<int>(OpcodeAt(code, enter)) - static_cast<int>(Op::FOR_ENTER_I) ==
                        static_cast<int>(next) - static_cast<int>(Op::FOR_NEXT_I),
                    "a Next goes back to a For of another type");
            require(forOperand(0) == operand(kStep) && forOperand(1) == operand(kLimit) &&
                        static_cast<uint16_t>(body + forOperand(3)) == offset + kNextForm.length,
                    "a Next and its For differ");
            require(arrivedFrom_[enter] == static_cast<uint32_t>(operand(kCounter)),
                    "a Next's counter is not its For's");
        }
        const int counter = operand(kCounter);
        const auto apart = [&](size_t index) {
            const int value = operand(index);
            return counter + kParameterSlotSize <= value || counter >= value + InfoOf(next).operands[index].reach;
        };
        require(apart(kStep) && apart(kLimit), "a Next's counter is not its For's");
    }

    /// A For statement begins by clearing the slot that its For keeps the counter's address in, so that a Next reached
    /// before the For has run finds none: its first instructions are `PUSHA_LOC slot; CLEARA`, which leaves one slot on
    /// the stack. The walk notes the last CLEARA that finds that slot alone, and the For looks at it.
    [[gnu::noinline]] void noteClearing(size_t offset) {
        if (arriving_[offset] == stack_depth::Pack(1, 0)) clearedAt_ = offset;
    }

    /// Keeps for the Nexts, in arrivedFrom_, the slot that the statement of the For at `enter` cleared first. Every
    /// jump that arrives there from before has been seen by now, and nothing reads which one it was.
    [[gnu::noinline]] void noteFor(Code code, size_t enter) {
        const std::optional<int> slot = clearedBefore(code, enter);
        arrivedFrom_[enter] = slot ? static_cast<uint32_t>(*slot) : kNoSlot;
    }

    /// Where the last CLEARA noted follows the PUSHA_LOC at the beginning of a statement, and no statement begins
    /// between it and the For at `enter`, the slot that the PUSHA_LOC names.
    std::optional<int> clearedBefore(Code code, size_t enter) const {
        static constexpr Operand kNarrow = DescribeOpcodes()[static_cast<size_t>(Op::PUSHA_LOC_B)].operands[0];
        static constexpr Operand kWide = DescribeOpcodes()[static_cast<size_t>(Op::PUSHA_LOC_W)].operands[0];
        const size_t clear = clearedAt_;
        const bool narrow = endsAt<Op::PUSHA_LOC_B>(code, clear);
        if (!narrow && !endsAt<Op::PUSHA_LOC_W>(code, clear)) return std::nullopt;
        const size_t push = clear - (narrow ? LengthOf(Op::PUSHA_LOC_B) : LengthOf(Op::PUSHA_LOC_W));
        if (!endsAt<Op::STATEMENT_W>(code, push) && !endsAt<Op::STATEMENT_B>(code, push) &&
            !endsAt<Op::BREAKPT_W>(code, push) && !endsAt<Op::BREAKPT_B>(code, push))
            return std::nullopt;
        for (size_t at = clear + LengthOf(Op::CLEARA); at < enter;) {
            const size_t length = kScanLengths[Load<uint16_t>(&code[at])];
            if (length == 0) return std::nullopt;
            at += length != kVariableLength ? length : VariableInstructionLength(code, at);
        }
        return ReadOperand(&code[push], narrow ? kNarrow : kWide);
    }

    /// By opcode: the fixed length, or kVariableLength; and 0 for a statement, where clearedBefore looks no further.
    static constexpr std::array<uint8_t, kOpcodeCount> kScanLengths = [] {
        std::array<uint8_t, kOpcodeCount> lengths{};
        const std::array<OpcodeInfo, kOpcodeCount> table = DescribeOpcodes();
        for (size_t number = 0; number < kOpcodeCount; ++number) {
            lengths[number] = IsStatement(static_cast<Op>(number)) ? 0 : table[number].length;
        }
        return lengths;
    }();

    /// Whether the instruction that ends at `end` is `kOp`, which has a fixed length; the walk has passed it.
    template <Op kOp>
    bool endsAt(Code code, size_t end) const {
        constexpr size_t kLength = LengthOf(kOp);
        return end > kLength && (isStart_[end - kLength] & kStarts) != 0 && OpcodeAt(code, end - kLength) == kOp;
    }

    [[gnu::noinline]] void checkOperand(Code code, const InstructionPlace& instruction, size_t position) {
        const OpcodeInfo& info = InfoOf(OpcodeAt(code, instruction.offset));
        const Operand& operand = info.operands[position];
        if ((OperandKindBit(operand.kind) & kCheckedKinds) == 0) return;
        place_.codeOffset = static_cast<int>(instruction.offset);
        const uint8_t* const bytes = &code[instruction.offset];
        const int value = ReadOperand(bytes, operand);
        const auto index = static_cast<size_t>(value);
        const auto checkIndex = [&](size_t count) { require(index < count, "an operand names no table entry"); };
        const auto checkOffset = [&](bool holds) { require(holds, "an operand lies outside its storage"); };
        // Where the walk has yet to go, a jump's target is checked at its end.
        const auto checkTarget = [&](uint16_t target) {
            if (target > instruction.offset) {
                forwardTargets_.push_back({target, instruction.offset});
            } else {
                checkTargetBehind(code, target);
            }
        };
        const auto checkDisplacement = [&](OperandKind kind) {
            const size_t next = instruction.offset + instruction.length;
            if (const auto target = DisplacementTarget(kind, value, next)) checkTarget(*target);
        };

        using enum OperandKind;
        switch (operand.kind) {
            case Local:
            case Scratch:
                if (!frameReaches_.allows(value, ReachBit(operand.reach))) [[unlikely]] {
                    checkOffset(frame_.holdsPlain(value, operand.reach) ||
                                (value >= lowestCallerOffset_ && value + operand.reach <= kArgumentsEnd));
                    refuseAccess(frameVariables_, value, operand.reach);
                }
                break;
            case Temp:
                checkOffset(frame_.holdsDescriptor(value));
                require(frameDescriptors_.allows(value, ReachBit(operand.reach)), "a text lands in an array's slot");
                break;
            case Data:
                if (!storageReaches_.allows(value, ReachBit(operand.reach))) [[unlikely]] {
                    checkOffset(storage_.holdsPlain(value, operand.reach));
                    refuseAccess(storageVariables_, value, operand.reach);
                }
                break;
            case DataDescr: checkOffset(storage_.holdsDescriptor(value)); break;
            case Member: {
                // Of the forms that take a member, those of a Global are checked with it, and a copy back is not
                // checked; the one that adds it to the address in a slot says which record only for a parameter.
                const Op op = OpcodeAt(code, instruction.offset);
                if (op != Op::PUSH_ADDR_MEM_B && op != Op::PUSH_ADDR_MEM_W) break;
                const std::optional<TypeHandle> type = parameterType(ReadOperand(bytes, info.operands[0]));
                if (!type || !type->isRecord() || type->isArray()) break;
                require(recordAllows(type->number, value, ReachBit(operand.reach)),
                        "an operand does not fit the member of a record that it names");
                break;
            }
            case Global: {
                checkIndex(module_.globals.size());
                // Only the forms that go on to a member have a second operand.
                const Operand& member = info.operands[1];
                const int memberEnd = info.operandCount > 1 ? ReadOperand(bytes, member) + member.reach : 0;
                checkOffset(operand.reach + memberEnd <= module_.globals[index].size);
                // A member is a part of a record or a fixed-length string.
                const TypeHandle type = module_.globals[index].type;
                bool fits = (globalAccesses_[index] & AccessBit(operand)) != 0;
                if (info.operandCount > 1) {
                    fits = type.isRecord() ? recordAllows(type.number, ReadOperand(bytes, member), AccessBit(member))
                                           : HoldsAnything(type);
                }
                require(fits, "an operand does not fit the Global it names");
                break;
            }
            case Constant: checkConstantData(index, operand.reach); break;
            case String:
                checkConstantData(index, operand.reach);
                checkConstantData(index + operand.reach, Load<uint16_t>(&module_.constants[index]));
                break;
            case CallDescription: checkCallDescription(index); break;
            case CallTarget: checkIndex(module_.callTargets.size()); break;
            case Import: checkIndex(module_.imports.size()); break;
            case Procedure:
                checkIndex(module_.procedures.size());
                require(!module_.procedures[index].code.empty(), "a call leads to a procedure without code");
                break;
            case External: checkIndex(module_.externalProcedures.size()); break;
            case Script: checkIndex(module_.externalScripts.size()); break;
            case Class: checkClass(index); break;
            case Type: descriptor(index, Kind::Record, module_.types.size()); break;
            case Builtin:
                checkIndex(kBuiltinCount);
                require(findsTheContext(code, instruction.offset), "a builtin is called without the context");
                break;
            // Each with its own kind, which leaves DisplacementTarget only its test of the value.
            case Jump: checkDisplacement(Jump); break;
            case Handler: checkDisplacement(Handler); break;
            case Resume: checkDisplacement(Resume); break;
            case JumpTable: {
                const Instruction table = *DecodeInstruction(code, instruction.offset);
                for (size_t i = 0; i < table.caseCount(); ++i) checkTarget(table.caseTarget(i));
                break;
            }
            default: break;
        }
    }

    // ---- The evaluation stack ----

    /// How much a path has left on the stack: slots in the low half and variants in the high one. A statement begins
    /// with nothing there, and an error handler too.
    using Depth = stack_depth::Depth;
    static constexpr Depth kNoPath = 0xFFFFFFFF;   ///< No path that has been walked leads here.
    static constexpr Depth kUnknown = 0xFFFFFFFE;  ///< Something on the way took what the module does not say.
    static constexpr Depth kMaxDepth = stack_depth::kMaxDepth;
    static constexpr Depth kSignBits = stack_depth::kSignBits;

    static bool isKnown(Depth depth) { return depth < kUnknown; }

    /// Where two paths meet; they must agree where both are known.
    Depth join(Depth one, Depth other) const {
        if (one == kNoPath) return other;
        if (other == kNoPath) return one;
        if (!isKnown(one) || !isKnown(other)) return kUnknown;
        require(one == other, "the stack depth differs between two paths into an instruction");
        return one;
    }

    /// Takes the depth past an instruction that the walk does not take the quick way. The code is walked in its order,
    /// which every path follows except a jump backwards; where that leads, the depth is known by then and must be the
    /// same. So no loop can leave something behind on each pass. The walk comes before the operands are checked, and
    /// relies on none of them. After the first fault, the stack is not followed any further.
    [[gnu::noinline]] Depth stepSlowly(Code code, size_t offset, size_t length, Depth depth) {
        if (stackFaulted_) return kUnknown;
        try {
            return followStack(code, offset, length, depth);
        } catch (const ModuleFault& fault) {
            stackFault_ = fault;
            stackFaulted_ = true;
            return kUnknown;
        }
    }

    Depth followStack(Code code, size_t offset, size_t length, Depth depth) {
        const uint8_t* const bytes = &code[offset];
        // Past the places that jumps lead to, which may lie inside an instruction.
        while (!arrivals_.empty() && arrivals_.front() <= offset) {
            std::pop_heap(arrivals_.begin(), arrivals_.end(), std::greater<>{});
            arrivals_.pop_back();
        }
        nextArrival_ = arrivals_.empty() ? kNowhere : arrivals_.front();
        const size_t number = Load<uint16_t>(bytes);
        const uint8_t flow = kFlow[number];
        place_.codeOffset = static_cast<int>(offset);
        if ((isStart_[offset] & kArrives) != 0) {
            depth = join(depth, arriving_[offset]);
        } else if (depth == kNoPath) {
            depth = kUnknown;
        }
        if ((flow & kEmptiesStack) != 0 && depth != 0) {
            require(!isKnown(depth), static_cast<Op>(number) == Op::LEAVE
                                         ? "a procedure returns with values on the stack"
                                         : "a statement begins with values on the stack");
            depth = 0;
        }
        arriving_[offset] = depth;

        Depth after = 0;
        const uint32_t taken = kFixedEffects.taken[number];
        depth = taken != kNotFixed && stack_depth::ApplyFixed(depth, taken, kFixedEffects.given[number], after)
                    ? after
                    : afterInstruction(depth, bytes, InfoOf(static_cast<Op>(number)));
        if ((OpcodeKindsTable[number] & kLeadingKinds) != 0) {
            // Most lead on by a plain displacement.
            const Operand& jump = kJumps[number];
            if (jump.kind == OperandKind::Jump) {
                arrive(static_cast<uint16_t>(offset + length + ReadOperand(bytes, jump)), depth, offset);
            } else {
                leadOn(code, offset, length, depth);
            }
        }
        return (flow & kStops) != 0 ? kNoPath : depth;
    }

    /// Takes the depth to where the instruction can jump.
    [[gnu::noinline]] void leadOn(Code code, size_t offset, size_t length, Depth depth) {
        const OpcodeInfo& info = InfoOf(OpcodeAt(code, offset));
        const Operand& last = info.operands[info.operandCount - 1];
        place_.codeOffset = static_cast<int>(offset);
        if (last.kind == OperandKind::JumpTable) {
            const Instruction table = *DecodeInstruction(code, offset);
            for (size_t i = 0; i < table.caseCount(); ++i) arrive(table.caseTarget(i), depth, offset);
        } else if (const auto target =
                       DisplacementTarget(last.kind, ReadOperand(&code[offset], last), offset + length)) {
            // An error handler, and the statement that Resume goes on with, find the stack as the error left it.
            arrive(*target, last.kind == OperandKind::Jump ? depth : 0, offset);
        }
    }

    void arrive(uint16_t target, Depth depth, size_t from) {
        if (target >= isStart_.size()) return;
        Depth& there = arriving_[target];
        if (target > from) {
            arrivedFrom_[target] = (isStart_[target] & kArrives) != 0 ? kManyWays : static_cast<uint32_t>(from);
            there = (isStart_[target] & kArrives) != 0 ? join(there, depth) : depth;
            if ((isStart_[target] & kArrives) == 0) {
                arrivals_.push_back(target);
                std::push_heap(arrivals_.begin(), arrivals_.end(), std::greater<>{});
                nextArrival_ = arrivals_.front();
            }
            isStart_[target] |= kArrives;
        } else {
            require((isStart_[target] & kSealed) == 0, "a jump leads between a builtin and its context");
            if ((isStart_[target] & kStarts) != 0 && isKnown(there) && isKnown(depth)) {
                require(there == depth, "the stack depth differs between two paths into an instruction");
            }
        }
    }

    /// The depth after the instruction, which must find what it takes.
    Depth afterInstruction(Depth depth, const uint8_t* bytes, const OpcodeInfo& info) {
        const StackEffect& effect = info.stack;
        int takenSlots = effect.takenSlots;
        int takenVariants = effect.takenVariants;
        int givenSlots = effect.givenSlots;
        const auto firstNumber = [&] {
            for (size_t i = 0; i < info.operandCount; ++i) {
                if (info.operands[i].kind == OperandKind::Number) return ReadOperand(bytes, info.operands[i]);
            }
            return 0;
        };

        using enum StackEffect::Rule;
        switch (effect.rule) {
            case Fixed: break;
            case Counted: {
                const int count = firstNumber();
                takenSlots += count * effect.countedSlots;
                takenVariants += count * effect.countedVariants;
                break;
            }
            case Builtin: {
                const auto id = static_cast<size_t>(ReadOperand(bytes, info.operands[0]));
                if (id >= kBuiltinCount) return kUnknown;
                const BuiltinEntry& builtin = BuiltinCatalogue()[id];
                const int result = ResultSlotSize(TypeHandle::fromBits(builtin.resultType)) / 4;
                takenSlots = (builtin.frameBytes + 3) / 4 + result;
                givenSlots = result;
                break;
            }
            case Described:
                if (static_cast<size_t>(ReadOperand(bytes, info.operands[0])) + sizeof(uint16_t) >=
                    module_.constants.size())
                    return kUnknown;
                takenSlots =
                    (module_.constants[static_cast<size_t>(ReadOperand(bytes, info.operands[0])) + sizeof(uint16_t)] +
                     3) /
                    4;
                break;
            case Procedure: {
                const auto index = static_cast<size_t>(ReadOperand(bytes, info.operands[0]));
                if (index >= module_.procedures.size()) return kUnknown;
                const ProcPrototype& callee = module_.procedures[index].prototype;
                const int result = ResultSlotSize(callee.resultType) / 4;
                takenSlots = static_cast<int>(callee.parameterTypes.size()) * kParameterSlotSize / 4 + result;
                givenSlots = result;
                break;
            }
            case CopyBack: {
                // A variant; a descriptor's address or a number of one slot; or one of two. Others copy nothing.
                constexpr int kVariant = 0, kLastInOneSlot = 4, kEightBytes = 5;
                const int kind = ReadOperand(bytes, info.operands[1]);
                takenSlots = 1 + 2 * ReadOperand(bytes, info.operands[0]);
                takenVariants = kind == kVariant;
                takenSlots += kind == kEightBytes ? 2 : kind > kVariant && kind <= kLastInOneSlot ? 1 : 0;
                break;
            }
            case Unknown: return kUnknown;
        }
        if (!isKnown(depth)) return depth;
        int slots = static_cast<int>(depth & 0xFFFF);
        int variants = static_cast<int>(depth >> 16);
        // The stack has no types: code may make a variant of slots, such as the one type slot of a missing argument,
        // and take one apart into as many slots as its type has. How many that is, only the run knows.
        const bool takesApart = variants < takenVariants || (slots < takenSlots && variants > takenVariants);
        if (takesApart && slots + variants >= takenSlots + takenVariants) return kUnknown;
        require(slots >= takenSlots && variants >= takenVariants, "an instruction takes more than the stack holds");
        const int newSlots = slots - takenSlots + givenSlots;
        const int newVariants = variants - takenVariants + effect.givenVariants;
        require(newSlots <= static_cast<int>(kMaxDepth) && newVariants <= static_cast<int>(kMaxDepth),
                "the stack grows too deep");
        return stack_depth::Pack(static_cast<unsigned>(newSlots), static_cast<unsigned>(newVariants));
    }

    // Of the procedure whose code is being checked; kept from one to the next for their memory.
    /// By code offset: kStarts where an instruction other than ENTER begins, kArrives where a jump arrives.
    std::vector<uint8_t> isStart_;
    /// And kSealed where no jump back may lead: see findsTheContext.
    static constexpr uint8_t kStarts = 1, kArrives = 2, kSealed = 4;
    std::vector<InstructionPlace> later_;  ///< ENTER, and each Next, in code order.
    std::vector<uint16_t> arrivals_;       ///< A heap of the places ahead that jumps lead to, the nearest first.
    size_t nextArrival_ = kNowhere;        ///< The first place ahead that a jump leads to.
    size_t lastSlow_ = 0;                  ///< An instruction that can end the code goes the slow way.
    size_t slowEnd_ = 0;
    std::vector<std::pair<uint16_t, uint32_t>> forwardTargets_;  ///< And the offset of the jump.
    bool stackFaulted_ = false;
    std::vector<Depth> arriving_;  ///< By code offset: the depth with which the paths so far arrive.
    /// By code offset: the one jump that arrives there, or kManyWays; where a For is, the slot that its statement
    /// cleared first, or kNoSlot (see noteFor).
    std::vector<uint32_t> arrivedFrom_;
    size_t clearedAt_ = 0;  ///< The last CLEARA that finds one slot on the stack; 0 before any.
    static constexpr uint32_t kManyWays = UINT32_MAX;
    static constexpr uint32_t kNoSlot = 0x80000000;  ///< No operand reads as that.
    std::optional<ModuleFault> stackFault_;          ///< The first thing wrong with the stack.
};

}  // namespace

std::optional<ModuleFault> VerifyModule(const ModuleContents& module) {
    try {
        Verifier{module}.verify();
        return std::nullopt;
    } catch (const ModuleFault& fault) {
        return fault;
    }
}

}  // namespace kx
