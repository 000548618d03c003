// The module verifier. Tables are checked before whatever refers to them, so each step may rely on the ones before.
#include "engine/core/modules/verifier.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "engine/core/modules/instruction.h"
#include "engine/core/modules/opcode_descriptions.h"
#include "engine/core/modules/stack_depth.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/builtin_ids.h"
#include "engine/core/symbols/proc_record.h"
#include "platform/memory/unaligned.h"

namespace kx {
namespace {

using Kind = TypeDescriptor::Kind;

constexpr size_t kMaxDimensions = 60;
constexpr size_t kMaxElements = 65534;
constexpr int kReleaseListHead = 4;
/// The flags that make the variable traversal visit an entry.
constexpr uint16_t kVisitedFlags =
    storage_flag::kInitialise | storage_flag::kRelease | storage_flag::kCopyFixUp | storage_flag::kClassWord;

/// A plain area and a descriptor area: those of the module's storage, or of one frame.
struct Areas {
    int plainSize = 0;
    int descriptorSize = 0;

    bool holdsPlain(int offset, int size) const { return offset >= 0 && offset + size <= plainSize; }
    bool holdsDescriptor(int offset) const { return offset % kDescriptorSlotSize == 0 && offset < descriptorSize; }
};

/// What a caller puts below the arguments for the result.
int ResultSlotSize(TypeHandle type) {
    if (type.is(TypeCode::NoValue)) return 0;
    return type.is(TypeCode::Double) || type.is(TypeCode::Currency) || type.is(TypeCode::Date) ? 8 : 4;
}

/// The stack bytes of the argument that a code of a call description stands for.
size_t ArgumentSize(uint8_t code) {
    constexpr uint8_t kFirstSpecial = 128, kVariant = 130, kDouble = 135, kCurrency = 137;
    if (code < kFirstSpecial) return (code + 3u) & ~3u;
    if (code == kVariant) return 16;
    return code == kDouble || code == kCurrency ? 8 : 4;
}

/// Whether code may access any part of a value of the type, and with any width.
constexpr bool HoldsAnything(TypeHandle type) {
    return type.isRecord() || type.is(TypeCode::FixedString);
}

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

constexpr bool IsEnter(Op op) {
    return op == Op::ENTER_B || op == Op::ENTER_W;
}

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

/// The bytes that an operand can touch at an offset in a plain area, each with a bit of its own.
constexpr std::array<uint8_t, 7> kReaches = {0, 1, 2, 4, 6, 8, 16};
constexpr size_t kWidestReach = 16;

constexpr uint8_t ReachBit(size_t reach) {
    for (size_t i = 0; i < kReaches.size(); ++i) {
        if (kReaches[i] == reach) return static_cast<uint8_t>(1u << i);
    }
    return 0;
}

/// The bit left over: where an operand names a descriptor, which the width does not tell from a number's.
constexpr uint8_t kDescriptorBit = 0x80;
static_assert(kReaches.size() < 8);

/// The bit that an operand's access must find at its offset.
constexpr uint8_t AccessBit(const Operand& operand) {
    return operand.descriptor ? kDescriptorBit : ReachBit(operand.reach);
}

/// The bits of the accesses that code may make at the start of a value that is not a record or a fixed-length string:
/// its address, or the value whole, or an object's pointer alone.
constexpr uint8_t AccessesAtStart(TypeHandle type, size_t size) {
    return ReachBit(0) | ReachBit(size) | (type.isObject() ? ReachBit(4) : 0);
}

/// By n: the bits of the reaches of at most n bytes.
constexpr std::array<uint8_t, kWidestReach + 1> kReachesUpTo = [] {
    std::array<uint8_t, kWidestReach + 1> bits{};
    for (size_t n = 0; n <= kWidestReach; ++n) {
        for (const uint8_t reach : kReaches) bits[n] |= reach <= n ? ReachBit(reach) : 0;
    }
    return bits;
}();

constexpr bool IsPlainArea(OperandKind kind) {
    return kind == OperandKind::Local || kind == OperandKind::Scratch || kind == OperandKind::Data;
}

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
    uint8_t area = 0;   ///< as Verifier::areas_ has it
    uint8_t shift = 0;  ///< that extends the sign of the operand
    uint16_t mask = 0;  ///< of the operand's bytes in a word
};

/// The areas that an offset can point into, in the order of Step::area.
enum Area : uint8_t { kFramePlain, kStoragePlain, kFrameDescriptors, kStorageDescriptors, kAreaCount };

constexpr uint8_t kHasChecks = 1;   ///< It has operands to check.
constexpr uint8_t kChecksArea = 2;  ///< Its only one is an offset into an area: the frame's unless kInStorage, and
constexpr uint8_t kInStorage = 4;   ///< the plain one unless kInDescriptors.
constexpr uint8_t kInDescriptors = 8;
constexpr uint8_t kWideOperand = 16;  ///< That operand is a word.
constexpr uint8_t kSignedOperand = 32;
constexpr uint8_t kStoresFixed = 64;  ///< STORE_FIXED_W, which is checked against what the address before it names.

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
        size_t checked = 0;
        for (size_t i = 0; i < info.operandCount; ++i) {
            const Operand& operand = info.operands[i];
            if ((OperandKindBit(operand.kind) & kCheckedKinds) == 0) continue;
            step.flags |= kHasChecks;
            if (++checked > 1 || !IsArea(operand.kind)) {
                step.flags &= ~(kChecksArea | kInStorage | kInDescriptors | kWideOperand | kSignedOperand);
                continue;
            }
            using enum OperandKind;
            const bool inStorage = operand.kind == Data || operand.kind == DataDescr;
            const bool inDescriptors = operand.kind == Temp || operand.kind == DataDescr;
            step.flags |= kChecksArea | (inStorage ? kInStorage : 0) | (inDescriptors ? kInDescriptors : 0) |
                          (operand.width == 2 ? kWideOperand : 0) | (operand.isSigned() ? kSignedOperand : 0);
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

/// By offset from `origin`: the ReachBit of each access that may be made there.
struct ReachTable {
    int origin = 0;
    std::vector<uint8_t> bits;

    bool allows(int offset, uint8_t reach) const {
        const auto at = static_cast<size_t>(static_cast<int64_t>(offset) - origin);
        return at < bits.size() && (bits[at] & reach) != 0;
    }
};

class Verifier {
public:
    explicit Verifier(const ModuleContents& module) : module_(module) {}

    /// Throws a ModuleFault.
    void verify() {
        const int descriptorSize = module_.descriptorCount * static_cast<int>(kDescriptorSlotSize);
        require(descriptorSize <= module_.storageSize, "the descriptor area is larger than the storage");
        storage_ = {module_.storageSize - descriptorSize, descriptorSize};

        checkClassReferences();
        checkExternals();
        recordReaches_.assign(module_.types.size(), {});
        fixedSpans_.assign(module_.types.size(), {});
        for (size_t i = 0; i < module_.types.size(); ++i) checkDescriptor(i);
        for (const VarEntry& variable : module_.variables.entries) checkVariable(variable, storage_);
        for (const GlobalVarEntry& global : module_.globals) checkGlobal(global);
        globalAccesses_.clear();
        for (const GlobalVarEntry& global : module_.globals) globalAccesses_.push_back(accessesOf(global));
        storageVariables_.assign(static_cast<size_t>(storage_.plainSize), kNoVariable);
        descriptorSlots_.assign(module_.descriptorCount, {});
        for (const VarEntry& variable : module_.variables.entries) {
            declare(storageVariables_, variable, Naming::NamedAgain);
        }
        // A procedure's static locals lie there too.
        for (const ProcTableEntry& procedure : module_.procedures) {
            ++place_.procedure;
            for (const VarEntry& local : procedure.locals.entries) {
                if (local.has(storage_flag::kAutomatic)) continue;
                checkVariable(local, storage_);
                declare(storageVariables_, local, Naming::Again);
            }
        }
        place_.procedure = ModuleFault{}.procedure;
        storageVariableCount_ = variables_.size();
        storageReaches_.bits.resize(storageVariables_.size() + 1);
        fillReaches(storageReaches_.bits.data(), storageVariables_, variables_);
        fillDescriptors(storageDescriptors_, storage_);
        areas_[kStoragePlain] = view(storageReaches_);
        areas_[kStorageDescriptors] = view(storageDescriptors_);
        for (const ExternalReference& reference : module_.externalReferences) checkClass(reference.classNumber);
        for (const CallTargetEntry& target : module_.callTargets) checkCallTarget(target);
        for (const ProcTableEntry& procedure : module_.procedures) {
            ++place_.procedure;
            checkProcedure(procedure);
        }
    }

private:
    void require(bool condition, std::string_view otherwise) const {
        if (!condition) throw ModuleFault{otherwise, place_.procedure, place_.codeOffset};
    }

    // ---- Tables ----

    void checkClassReferences() {
        for (const ClassReference& reference : module_.classReferences) {
            if (reference.number >= isClass_.size()) isClass_.resize(reference.number + 1u);
            require(!isClass_[reference.number], "a class number is 0 or listed twice");
            isClass_[reference.number] = true;
        }
        checkClass(module_.fileClassNumber);
    }

    void checkClass(size_t number) const {
        require(number < isClass_.size() && isClass_[number], "a class is not in the class list");
    }

    void checkExternals() const {
        for (const ExternDeclEntry& entry : module_.externalProcedures) {
            require(entry.script < module_.externalScripts.size(), "an external procedure has no script");
        }
        for (const DllImportEntry& entry : module_.imports) {
            require(entry.library < module_.libraries.size(), "an import has no library");
        }
    }

    /// The descriptor that a type's number names, which must be of that kind and among the first `visible`.
    const TypeDescriptor& descriptor(size_t index, Kind kind, size_t visible) const {
        require(index < visible && module_.types[index].kind == kind, "a type names the wrong descriptor");
        return module_.types[index];
    }

    /// Checks the number of a type, not of an array variable.
    void checkTypeNumber(TypeHandle type, size_t visible) const {
        if (type.isObject()) checkClass(type.number);
        if (type.isRecord()) descriptor(type.number, Kind::Record, visible);
        if (type.is(TypeCode::Adt)) descriptor(type.number, Kind::Extension, visible);
    }

    /// The bytes that a value of the type takes, after checking its number.
    int valueSize(TypeHandle type, size_t visible) const {
        checkTypeNumber(type, visible);
        if (type.isRecord()) return module_.types[type.number].size;
        if (type.isObject()) return 6;
        switch (type.code()) {
            case TypeCode::Integer:
            case TypeCode::Truth: return 2;
            case TypeCode::Long:
            case TypeCode::Single:
            case TypeCode::Adt:
            case TypeCode::HeapText: return 4;
            case TypeCode::Double:
            case TypeCode::Currency:
            case TypeCode::Date:
            case TypeCode::String:
            case TypeCode::DialogHandle: return 8;
            case TypeCode::Variant: return 16;
            case TypeCode::FixedString: return type.number;
            default: return 0;
        }
    }

    void checkDescriptor(size_t index) {
        const TypeDescriptor& type = module_.types[index];
        switch (type.kind) {
            case Kind::Record:
                for (const VarEntry& member : type.members.entries) checkMember(member, type, index);
                layOutRecord(index);
                break;
            case Kind::Array: checkArray(type, index); break;
            case Kind::Extension:
                for (uint16_t entry : type.entryPoints) {
                    require(entry < module_.imports.size(), "an extension type's entry point is no import");
                }
                for (const VarEntry& member : type.members.entries) checkTypeNumber(member.type, index + 1);
                break;
        }
    }

    void checkMember(const VarEntry& member, const TypeDescriptor& record, size_t recordIndex) const {
        // Only a host's record can have an array for a field. It has no descriptor and is never looked into.
        const bool isArray = member.type.isArray();
        require(!isArray || (member.flags & kVisitedFlags) == 0, "a record member is an array");
        // No declaration allows one, and a copy of the record would share its value.
        require(isArray || !member.type.is(TypeCode::Adt), "a record member is of an extension type");
        // The codes of the compiler's own slots, of parameters and of results: a copy of the record would treat what
        // code stored there as theirs, and free a heap text that a Long put in its place.
        require(isArray || IsValueType(member.type), "a record member is of a type that no value has");
        const int size = isArray ? static_cast<int>(kDescriptorSlotSize) : valueSize(member.type, recordIndex);
        require(member.offset + size <= record.size, "a member lies outside its record");
    }

    /// Fills in recordReaches_ for a record whose members have been checked to lie inside it, and refuses members that
    /// overlap. Each member is accessed as a variable of its type would be; a record inside it, as that record's own
    /// table says; what lies between members, as storage that no variable takes.
    void layOutRecord(size_t index) {
        const TypeDescriptor& record = module_.types[index];
        std::vector<Declared>& members = members_;
        VariableMap& map = memberMap_;
        members.clear();
        map.assign(record.size, kNoVariable);
        for (const VarEntry& member : record.members.entries) {
            const auto size =
                static_cast<uint16_t>(member.type.isArray() ? kDescriptorSlotSize : valueSize(member.type, index));
            // A field that the host's table gives as an array is an opaque slot: its value whole, or its address.
            const TypeHandle type = member.type.isArray() ? TypeHandle{TypeCode::Long} : member.type;
            for (size_t at = member.offset; at < size_t{member.offset} + size; ++at) {
                require(map[at] == kNoVariable, "two members of a record overlap");
                map[at] = static_cast<uint16_t>(members.size());
            }
            members.push_back({type, member.offset, size, false});
            // The fixed-length strings inside it, for the stores into them.
            std::vector<FixedSpan>& spans = fixedSpans_[index];
            if (type.is(TypeCode::FixedString)) spans.push_back({member.offset, size});
            if (type.isRecord()) {
                for (const FixedSpan& inner : fixedSpans_[type.number]) {
                    spans.push_back({static_cast<uint16_t>(member.offset + inner.offset), inner.size});
                }
            }
        }
        std::vector<uint8_t>& bits = recordReaches_[index];
        bits.resize(size_t{record.size} + 1);
        fillReaches(bits.data(), map, members);
    }

    void checkArray(const TypeDescriptor& array, size_t index) const {
        require(!array.elementType.isArray(), "an array's elements are arrays");
        require(array.size == valueSize(array.elementType, index), "an array's element size is not its type's");
        require(array.bounds.size() <= kMaxDimensions, "an array has too many dimensions");
        size_t elements = 1;
        for (const DimensionBounds& bounds : array.bounds) {
            require(bounds.lower <= bounds.upper, "an array's bounds are out of order");
            elements *= static_cast<size_t>(bounds.upper - bounds.lower + 1);
            require(elements <= kMaxElements, "an array has too many elements");
        }
    }

    int variableSize(TypeHandle type) const {
        if (!type.isArray()) return valueSize(type, module_.types.size());
        const TypeDescriptor& array = descriptor(type.number, Kind::Array, module_.types.size());
        require(array.elementType.code() == type.code(), "an array and its descriptor differ in type");
        return kDescriptorSlotSize;
    }

    void checkConstantData(size_t offset, size_t size) const {
        require(offset + size <= module_.constants.size(), "an offset lies outside the constant data");
    }

    void checkVariable(const VarEntry& variable, const Areas& areas) const {
        const int size = variableSize(variable.type);
        if (variable.has(storage_flag::kConstant)) {
            require((variable.flags & kVisitedFlags) == 0, "a constant has the flags of a variable");
            require(!UsesDescriptorSlot(variable.type), "a constant claims to have a descriptor");
            checkConstantData(variable.offset, static_cast<size_t>(size));
        } else if (UsesDescriptorSlot(variable.type)) {
            require(areas.holdsDescriptor(variable.offset), "a variable lies outside the descriptor area");
        } else {
            require(areas.holdsPlain(variable.offset, size), "a variable lies outside its storage");
        }
    }

    void checkGlobal(const GlobalVarEntry& global) const {
        require(global.size == variableSize(global.type), "a Global's size is not its type's");
        if (global.has(storage_flag::kConstant)) checkVariable(global, {});
    }

    /// The bits of the accesses that code may make to a Global without a member, as fillReaches has them for a variable
    /// at its start: its descriptor's address where it has one, and otherwise its address, or its value whole, or an
    /// object's pointer alone, or anything inside a record or a fixed-length string.
    uint8_t accessesOf(const GlobalVarEntry& global) const {
        if (UsesDescriptorSlot(global.type)) return ReachBit(0) | kDescriptorBit;
        if (global.type.isRecord()) return recordReaches_[global.type.number][0];
        if (HoldsAnything(global.type)) {
            return kReachesUpTo[std::min<size_t>(global.size, kWidestReach)];
        }
        return AccessesAtStart(global.type, global.size);
    }

    void checkCallTarget(const CallTargetEntry& target) const {
        require(target.convention < convention::kCount, "a call target has no such convention");
        if ((target.flags & CallTargetEntry::kObjectResult) != 0) checkClass(target.result);

        using enum CallTargetEntry::Kind;
        const bool exists = (target.kind() == Import && target.index < module_.imports.size()) ||
                            (target.kind() == Reference && target.index < module_.externalReferences.size()) ||
                            (target.kind() == Builtin && target.index < kBuiltinCount) ||
                            (target.kind() == Dispatch && target.index <= module_.constants.size()) ||
                            target.kind() == Method;
        require(exists, "a call target leads nowhere");
    }

    // ---- What code may touch in a variable ----

    struct Declared {
        TypeHandle type;
        uint16_t offset;
        uint16_t size;
        bool namedAgain = false;  ///< It may yet be named again, as Naming says.
    };

    struct Slot {
        TypeHandle type;
        bool isTaken = false;
        bool namedAgain = false;
    };

    /// By offset in a plain area: the variable that takes that byte, as an index into variables_.
    using VariableMap = std::vector<uint16_t>;
    static constexpr uint16_t kNoVariable = 0xFFFF;

    /// How a variable may be entered again. The module's table names each static local once more, beside the table of
    /// its procedure; nothing else may share storage or a descriptor slot.
    enum class Naming : uint8_t { Once, NamedAgain, Again };

    /// Enters a variable that has been checked to lie inside its area, and refuses one that shares storage or a
    /// descriptor slot with one entered before, unless it is that one named again.
    void declare(VariableMap& map, const VarEntry& variable, Naming naming = Naming::Once) {
        if (variable.has(storage_flag::kConstant)) return;
        if (UsesDescriptorSlot(variable.type)) {
            Slot& slot = descriptorSlots_[variable.offset / kDescriptorSlotSize];
            if (slot.isTaken) {
                require(naming == Naming::Again && slot.namedAgain && slot.type == variable.type,
                        "two variables share a descriptor slot");
                slot.namedAgain = false;
                return;
            }
            slot = {variable.type, true, naming == Naming::NamedAgain};
            return;
        }
        const auto size = static_cast<uint16_t>(valueSize(variable.type, module_.types.size()));
        // A fixed-length string of none takes no byte, and may stand at the end of its area.
        if (size == 0) return;
        if (map[variable.offset] != kNoVariable && naming == Naming::Again) {
            Declared& entered = variables_[map[variable.offset]];
            if (entered.namedAgain && entered.type == variable.type && entered.offset == variable.offset) {
                entered.namedAgain = false;
                return;
            }
        }
        for (size_t at = variable.offset; at < size_t{variable.offset} + size; ++at) {
            require(map[at] == kNoVariable, "two variables share storage");
        }
        require(variables_.size() < kNoVariable, "an area has too many variables");
        std::fill_n(map.begin() + variable.offset, size, static_cast<uint16_t>(variables_.size()));
        variables_.push_back({variable.type, variable.offset, size, naming == Naming::NamedAgain});
    }

    /// Fills in the reaches that may be made at each offset of a plain area, from `map` of the area and on.
    ///
    /// An access of `reach` bytes at `offset` (0 for taking the address) either keeps out of the declared variables or
    /// fits the one it lands in: anywhere inside a record or a fixed-length string, at the start of anything else, and
    /// then with the width of its value. An object is its pointer and its class word, of which code may read the
    /// pointer alone.
    ///
    /// It goes back from the end a run at a time: the bytes between two variables, or those of one variable, which are
    /// all its own since none may overlap.
    void fillReaches(uint8_t* bits, const VariableMap& map, std::span<const Declared> declared) const {
        size_t boundary = map.size();  // of the area, or of the variable that follows
        bits[map.size()] = kReachesUpTo[0];
        for (size_t at = map.size(); at > 0;) {
            const uint16_t owner = map[at - 1];
            if (owner == kNoVariable) {
                size_t start = at - 1;
                while (start > 0 && map[start - 1] == kNoVariable) --start;
                // Only the last bytes before the boundary limit what may be read there.
                const size_t graded = std::max(start, boundary > kWidestReach ? boundary - kWidestReach : 0);
                for (size_t i = graded; i < at; ++i) bits[i] = kReachesUpTo[std::min(boundary - i, kWidestReach)];
                if (graded > start) std::memset(bits + start, kReachesUpTo[kWidestReach], graded - start);
                at = start;
                continue;
            }
            const Declared& variable = declared[owner];
            uint8_t* const first = bits + variable.offset;
            if (variable.type.isRecord()) {
                std::memcpy(first, recordReaches_[variable.type.number].data(), variable.size);
            } else if (HoldsAnything(variable.type)) {
                for (size_t i = 0; i < variable.size; ++i) {
                    first[i] = kReachesUpTo[std::min(size_t{variable.size} - i, kWidestReach)];
                }
            } else {
                std::memset(first, 0, variable.size);
                first[0] = AccessesAtStart(variable.type, variable.size);
            }
            at = boundary = variable.offset;
        }
    }

    /// Says why an access that fillReaches left out is wrong.
    [[gnu::noinline]] void refuseAccess(const VariableMap& map, int offset, int reach) const {
        checkFits(map, offset, reach);
        require(false, "an operand does not fit the variable it names");
    }

    void checkFits(const VariableMap& map, int offset, int reach) const {
        if (offset < 0 || static_cast<size_t>(offset) >= map.size()) return;
        const uint16_t owner = map[static_cast<size_t>(offset)];
        const auto end = std::min(static_cast<size_t>(offset + std::max(reach, 1)), map.size());
        if (owner == kNoVariable) {
            for (size_t at = static_cast<size_t>(offset); at < end; ++at) {
                require(map[at] == kNoVariable, "an operand reaches into a variable from outside it");
            }
            return;
        }
        const Declared& variable = variables_[owner];
        const bool isInside = offset + reach <= variable.offset + variable.size;
        if (HoldsAnything(variable.type)) {
            require(isInside, "an operand reaches out of a variable");
            require(!variable.type.isRecord(), "an operand does not fit the member of a record that it names");
            return;
        }
        require(offset == variable.offset, "an operand lands inside a variable");
        const bool fits = reach == 0 || reach == variable.size || (variable.type.isObject() && reach == 4);
        require(fits && isInside, "an operand does not fit the variable it names");
    }

    bool recordAllows(size_t record, int offset, uint8_t reach) const {
        const std::vector<uint8_t>& bits = recordReaches_[record];
        return offset >= 0 && static_cast<size_t>(offset) < bits.size() && (bits[offset] & reach) != 0;
    }

    // ---- Procedures ----

    void checkProcedure(const ProcTableEntry& procedure) {
        place_.codeOffset = -1;
        require(procedure.name.size() <= kMaxProcedureNameLength, "a procedure's name is too long");
        checkTypeNumber(procedure.prototype.resultType, module_.types.size());
        for (TypeHandle type : procedure.prototype.parameterTypes) checkTypeNumber(type, module_.types.size());

        frame_ = {};
        procedure_ = &procedure;
        if (!procedure.code.empty()) measureFrame(procedure);
        // Its static locals were checked with the module's storage.
        variables_.resize(storageVariableCount_);
        frameVariables_.assign(static_cast<size_t>(frame_.plainSize), kNoVariable);
        descriptorSlots_.assign(static_cast<size_t>(frame_.descriptorSize) / kDescriptorSlotSize, {});
        for (const VarEntry& local : procedure.locals.entries) {
            if (!local.has(storage_flag::kAutomatic)) continue;
            checkVariable(local, frame_);
            declare(frameVariables_, local);
        }
        fillFrameReaches(procedure);
        if (!procedure.code.empty()) checkCode(procedure.code);
    }

    void measureFrame(const ProcTableEntry& procedure) {
        const std::optional<Instruction> enter = DecodeInstruction(procedure.code, 0);
        require(enter && IsEnter(enter->op), "a procedure does not begin with ENTER");
        const int descriptorSize = enter->operands[0] * static_cast<int>(kDescriptorSlotSize);
        const int frameSize = enter->operands[1];
        const int argumentBytes = enter->operands[2];
        const int releaseSize = enter->operands[3];

        frame_ = {frameSize - descriptorSize - releaseSize, descriptorSize};
        require(releaseSize >= kReleaseListHead && frame_.plainSize >= 0, "a frame is smaller than its parts");
        require(argumentBytes == kParameterSlotSize * static_cast<int>(procedure.prototype.parameterTypes.size()),
                "a frame and its prototype differ in their arguments");
        firstArgumentOffset_ = kArgumentsEnd - argumentBytes;
        lowestCallerOffset_ = firstArgumentOffset_ - ResultSlotSize(procedure.prototype.resultType);
    }

    /// The caller's part of the frame, from its lowest offset to the end of the arguments, holds no declared variable;
    /// what lies between that and the locals is the interpreter's.
    void fillFrameReaches(const ProcTableEntry& procedure) {
        const int origin = std::min(lowestCallerOffset_, kArgumentsEnd);
        frameReaches_.origin = origin;
        frameReaches_.bits.assign(static_cast<size_t>(frame_.plainSize - origin) + 1, 0);
        uint8_t* const bits = frameReaches_.bits.data();
        for (int offset = lowestCallerOffset_; offset <= kArgumentsEnd; ++offset) {
            bits[offset - origin] = kReachesUpTo[std::min(static_cast<size_t>(kArgumentsEnd - offset), kWidestReach)];
        }
        // Each argument is one slot, which code reads whole or takes the address of.
        for (int offset = firstArgumentOffset_; offset < kArgumentsEnd; ++offset) {
            const bool startsSlot = (offset - firstArgumentOffset_) % kParameterSlotSize == 0;
            bits[offset - origin] = startsSlot ? ReachBit(0) | ReachBit(kParameterSlotSize) : 0;
        }
        fillReaches(bits - origin, frameVariables_, variables_);
        fillDescriptors(frameDescriptors_, frame_);
        // A string, or a temporary that the table leaves out, may take a text; an array or a dialog handle may not.
        for (const VarEntry& local : procedure.locals.entries) {
            const bool holdsNoText = local.type.isArray() || local.type.is(TypeCode::DialogHandle);
            if (local.has(storage_flag::kAutomatic) && holdsNoText && !local.has(storage_flag::kConstant)) {
                frameDescriptors_.bits[local.offset] &= static_cast<uint8_t>(~ReachBit(8));
            }
        }
        areas_[kFramePlain] = view(frameReaches_);
        areas_[kFrameDescriptors] = view(frameDescriptors_);
    }

    /// A descriptor is named by the offset of its slot.
    static void fillDescriptors(ReachTable& table, const Areas& areas) {
        table.origin = 0;
        table.bits.assign(static_cast<size_t>(areas.descriptorSize), 0);
        for (size_t at = 0; at < table.bits.size(); at += kDescriptorSlotSize)
            table.bits[at] = ReachBit(0) | ReachBit(8);
    }

    struct AreaView {
        int64_t origin = 0;
        const uint8_t* bits = nullptr;
        uint64_t size = 0;
    };

    static AreaView view(const ReachTable& table) { return {table.origin, table.bits.data(), table.bits.size()}; }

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

    template <bool kNearTheEnd>
    [[gnu::always_inline]] void checkOnTheWay(Code code, size_t offset, const Step& step) {
        if ((step.flags & kChecksArea) == 0) [[unlikely]] {
            if ((step.flags & kStoresFixed) != 0) {
                checkFixedStore(code, offset);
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
                        checkTarget(target, code.size());
                    }
                    continue;
                }
                default: break;
            }
            checkOperand(code, instruction, checked.positions[i]);
        }
        if ((kSteps[Load<uint16_t>(bytes)].flags & kStoresFixed) != 0) checkFixedStore(code, instruction.offset);
    }

    /// STORE_FIXED_W writes as many bytes as it says at the address on top of the stack. Where the instruction just
    /// before pushed that address, and the one way into the store is from it, the module's tables say what lies there:
    /// a fixed-length string, which must have room for them all, or storage that no variable takes. A jump back to the
    /// store is refused, as one between a builtin and its context is.
    [[gnu::noinline]] void checkFixedStore(Code code, size_t offset) {
        if ((isStart_[offset] & kArrives) != 0) return;
        isStart_[offset] |= kSealed;
        // ENTER at 0 comes before a store of an address that it did not push, and so does anything else below.
        const uint8_t* const before = &code[previousInstruction(offset)];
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
            default: break;
        }
        if (length <= room) return;
        place_.codeOffset = static_cast<int>(offset);
        require(false, "a fixed-length store is longer than its destination");
    }

    /// The room for a fixed-length store at `at` of a plain area: in the fixed-length string there, or in the storage
    /// that no variable takes, up to `length`. The caller's part of a frame holds no variable.
    size_t roomIn(const VariableMap& map, int at, size_t length) const {
        if (at < 0) return length;
        const auto start = static_cast<size_t>(at);
        if (start >= map.size()) return 0;
        if (const uint16_t owner = map[start]; owner != kNoVariable) {
            const Declared& variable = variables_[owner];
            return fixedRoom(variable.type, start - variable.offset);
        }
        size_t end = start;
        while (end < map.size() && end < start + length && map[end] == kNoVariable) ++end;
        return end - start;
    }

    size_t roomInGlobal(size_t index, int member) const {
        if (index >= module_.globals.size() || member < 0) return SIZE_MAX;
        return fixedRoom(module_.globals[index].type, static_cast<size_t>(member));
    }

    /// The bytes from `at` inside a value of the type to the end of the fixed-length string there; 0 where there is
    /// none.
    size_t fixedRoom(TypeHandle type, size_t at) const {
        if (type.isArray()) return 0;
        if (type.is(TypeCode::FixedString)) return at < type.number ? type.number - at : 0;
        if (!type.isRecord()) return 0;
        for (const FixedSpan& span : fixedSpans_[type.number]) {
            if (at >= span.offset && at < size_t{span.offset} + span.size) return span.offset + span.size - at;
        }
        return 0;
    }

    /// The type of the parameter whose slot is at that offset of the frame, if one is.
    std::optional<TypeHandle> parameterType(int offset) const {
        const int fromFirst = kFirstParameterOffset - offset;
        const std::vector<TypeHandle>& types = procedure_->prototype.parameterTypes;
        if (fromFirst < 0 || fromFirst % kParameterSlotSize != 0) return std::nullopt;
        const auto index = static_cast<size_t>(fromFirst / kParameterSlotSize);
        if (index >= types.size()) return std::nullopt;
        return types[index];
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
        return op == Op::LOCK_GLOBALVAR || op == Op::LOCK_MODULEVAR || op == Op::LOCK_PARAM || op == Op::LOCK_TWO_B ||
               op == Op::MAKE_LOCKLIST;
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

    /// A Next that goes back to the body of a For belongs to it: it is of the For's type, reads the step and the limit
    /// where the For keeps them and leaves the loop just after it. One that nothing enters is a loop that never ran,
    /// and falls through. The address of the counter lies apart from the step and the limit.
    void checkNext(Code code, size_t offset) {
        constexpr size_t kCounter = 0, kStep = 1, kLimit = 2, kJump = 4;
        constexpr size_t kForLength = kOpcodeSize + 4 * sizeof(uint16_t);
        // Both are whole instructions of fixed lengths.
        const auto operand = [&](size_t at, size_t index) {
            return ReadOperand(&code[at], InfoOf(OpcodeAt(code, at)).operands[index]);
        };
        const auto target = [&](size_t at, size_t index) {
            return static_cast<uint16_t>(at + OpcodeLengthTable[Load<uint16_t>(&code[at])] + operand(at, index));
        };
        const Op next = OpcodeAt(code, offset);
        const uint16_t body = target(offset, kJump);
        const size_t enter = body - kForLength;
        const bool followsFor = body >= kForLength && (isStart_[enter] & kStarts) != 0 &&
                                OpcodeAt(code, enter) >= Op::FOR_ENTER_I && OpcodeAt(code, enter) <= Op::FOR_ENTER_V;
        if (followsFor) {
            require(static_cast<int>(OpcodeAt(code, enter)) - static_cast<int>(Op::FOR_ENTER_I) ==
                        static_cast<int>(next) - static_cast<int>(Op::FOR_NEXT_I),
                    "a Next goes back to a For of another type");
            require(operand(enter, 0) == operand(offset, kStep) && operand(enter, 1) == operand(offset, kLimit) &&
                        target(enter, 3) == offset + OpcodeLengthTable[static_cast<size_t>(next)],
                    "a Next and its For differ");
        }
        const int counter = operand(offset, kCounter);
        const auto apart = [&](size_t index) {
            const int value = operand(offset, index);
            return counter + kParameterSlotSize <= value || counter >= value + InfoOf(next).operands[index].reach;
        };
        require(apart(kStep) && apart(kLimit), "a Next's counter is not its For's");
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
                this->checkTarget(target, code.size());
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

    /// Codes that overshoot the byte count are refused by the call itself; here they need only be there to read.
    void checkCallDescription(size_t offset) const {
        checkConstantData(offset, kCallDescriptionHeadSize);
        const uint8_t* description = &module_.constants[offset];
        require(Load<uint16_t>(description) < module_.callTargets.size(), "a call description has no target");
        const size_t argumentBytes = description[sizeof(uint16_t)];
        size_t code = offset + kCallDescriptionHeadSize;
        for (size_t total = 0; total < argumentBytes; ++code) {
            checkConstantData(code, 1);
            total += ArgumentSize(module_.constants[code]);
        }

        const CallTargetEntry& target = module_.callTargets[Load<uint16_t>(description)];
        if (target.kind() != CallTargetEntry::Kind::Dispatch) return;
        checkConstantData(target.index, (code - offset - kCallDescriptionHeadSize) * sizeof(TypeHandle));
    }

    /// The frame offset just above the first argument.
    static constexpr int kArgumentsEnd = kFirstParameterOffset + kParameterSlotSize;

    const ModuleContents& module_;
    const ProcTableEntry* procedure_ = nullptr;  ///< whose code is being checked
    ModuleFault place_;
    std::vector<bool> isClass_{true};  ///< By file class number; 0 stands for no class, which is always allowed.
    Areas storage_;
    Areas frame_;
    int lowestCallerOffset_ = 0;   ///< Of the result slot, or else of the last argument.
    int firstArgumentOffset_ = 0;  ///< The lowest offset of an argument.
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
    std::vector<Depth> arriving_;        ///< By code offset: the depth with which the paths so far arrive.
    std::vector<uint32_t> arrivedFrom_;  ///< By code offset: the one jump that arrives there, or kManyWays.
    static constexpr uint32_t kManyWays = UINT32_MAX;
    std::optional<ModuleFault> stackFault_;  ///< The first thing wrong with the stack.

    std::vector<Declared> variables_;    ///< Of the module's storage, and then of the frame being checked.
    std::vector<Slot> descriptorSlots_;  ///< Of the area being declared.
    /// By type descriptor: for a record, by offset in it, the ReachBit of each access that code may make there.
    std::vector<std::vector<uint8_t>> recordReaches_;
    struct FixedSpan {
        uint16_t offset;
        uint16_t size;
    };
    std::vector<std::vector<FixedSpan>> fixedSpans_;  ///< By type descriptor: the fixed-length strings in a record.
    std::vector<Declared> members_;                   ///< Of the record being laid out, and
    VariableMap memberMap_;                           ///< which takes each of its bytes.
    size_t storageVariableCount_ = 0;
    VariableMap storageVariables_;
    VariableMap frameVariables_;
    ReachTable storageReaches_;
    ReachTable frameReaches_;
    ReachTable storageDescriptors_;
    ReachTable frameDescriptors_;
    std::array<AreaView, kAreaCount> areas_{};
    std::vector<uint8_t> globalAccesses_;  ///< By Global: as accessesOf has it.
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
