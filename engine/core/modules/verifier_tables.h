// The verifier's checks of a module's tables: types, records, variables, Globals and frames. What they learn is kept
// for the walk of the code: by offset in each area, which accesses an operand may make there.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/modules/opcodes.h"
#include "engine/core/modules/verifier.h"

namespace kx::verification {

using Kind = TypeDescriptor::Kind;

/// A plain area and a descriptor area: those of the module's storage, or of one frame.
struct Areas {
    int plainSize = 0;
    int descriptorSize = 0;

    bool holdsPlain(int offset, int size) const { return offset >= 0 && offset + size <= plainSize; }
    bool holdsDescriptor(int offset) const { return offset % kDescriptorSlotSize == 0 && offset < descriptorSize; }
};

/// What a caller puts below the arguments for the result.
inline int ResultSlotSize(TypeHandle type) {
    if (type.is(TypeCode::NoValue)) return 0;
    return type.is(TypeCode::Double) || type.is(TypeCode::Currency) || type.is(TypeCode::Date) ? 8 : 4;
}

/// Whether code may access any part of a value of the type, and with any width.
constexpr bool HoldsAnything(TypeHandle type) {
    return type.isRecord() || type.is(TypeCode::FixedString);
}

constexpr bool IsEnter(Op op) {
    return op == Op::ENTER_B || op == Op::ENTER_W;
}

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

/// By offset from `origin`: the ReachBit of each access that may be made there.
struct ReachTable {
    int origin = 0;
    std::vector<uint8_t> bits;

    bool allows(int offset, uint8_t reach) const {
        const auto at = static_cast<size_t>(static_cast<int64_t>(offset) - origin);
        return at < bits.size() && (bits[at] & reach) != 0;
    }
};

/// A ReachTable as the walk of the code reads it.
struct AreaView {
    int64_t origin = 0;
    const uint8_t* bits = nullptr;
    uint64_t size = 0;
};

/// The areas that an offset can point into.
enum Area : uint8_t { kFramePlain, kStoragePlain, kFrameDescriptors, kStorageDescriptors, kAreaCount };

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

/// By offset in a plain area: the variable that takes that byte, as an index into ModuleTables::variables_.
using VariableMap = std::vector<uint16_t>;
inline constexpr uint16_t kNoVariable = 0xFFFF;

/// How a variable may be entered again. The module's table names each static local once more, beside the table of
/// its procedure; nothing else may share storage or a descriptor slot.
enum class Naming : uint8_t { Once, NamedAgain, Again };

struct FixedSpan {
    uint16_t offset;
    uint16_t size;
};

/// Checks the tables of a module, and of each procedure in turn before its code is walked. Throws a ModuleFault.
class ModuleTables {
public:
    explicit ModuleTables(const ModuleContents& module) : module_(module) {}

    /// Everything but the procedures, which come after.
    void checkTables();
    /// The prototype, frame and locals of a procedure, which then becomes the one whose code is checked.
    void enterProcedure(const ProcTableEntry& procedure);

protected:
    void require(bool condition, std::string_view otherwise) const {
        if (!condition) throw ModuleFault{otherwise, place_.procedure, place_.codeOffset};
    }

    void checkClass(size_t number) const {
        require(number < isClass_.size() && isClass_[number], "a class is not in the class list");
    }

    /// The descriptor that a type's number names, which must be of that kind and among the first `visible`.
    const TypeDescriptor& descriptor(size_t index, Kind kind, size_t visible) const {
        require(index < visible && module_.types[index].kind == kind, "a type names the wrong descriptor");
        return module_.types[index];
    }

    void checkConstantData(size_t offset, size_t size) const {
        require(offset + size <= module_.constants.size(), "an offset lies outside the constant data");
    }

    bool recordAllows(size_t record, int offset, uint8_t reach) const {
        const std::vector<uint8_t>& bits = recordReaches_[record];
        return offset >= 0 && static_cast<size_t>(offset) < bits.size() && (bits[offset] & reach) != 0;
    }

    // ---- Tables ----

    void checkClassReferences();

    void checkExternals() const;

    /// Checks the number of a type, not of an array variable.
    void checkTypeNumber(TypeHandle type, size_t visible) const {
        if (type.isObject()) checkClass(type.number);
        if (type.isRecord()) descriptor(type.number, Kind::Record, visible);
        if (type.is(TypeCode::Adt)) descriptor(type.number, Kind::Extension, visible);
    }

    /// The bytes that a value of the type takes, after checking its number.
    int valueSize(TypeHandle type, size_t visible) const;

    void checkDescriptor(size_t index);

    void checkMember(const VarEntry& member, const TypeDescriptor& record, size_t recordIndex) const;

    /// Fills in recordReaches_ for a record whose members have been checked to lie inside it, and refuses members that
    /// overlap. Each member is accessed as a variable of its type would be; a record inside it, as that record's own
    /// table says; what lies between members, as storage that no variable takes.
    void layOutRecord(size_t index);

    void checkArray(const TypeDescriptor& array, size_t index) const;

    int variableSize(TypeHandle type) const;

    void checkVariable(const VarEntry& variable, const Areas& areas) const;

    void checkGlobal(const GlobalVarEntry& global) const;

    /// The bits of the accesses that code may make to a Global without a member, as fillReaches has them for a variable
    /// at its start: its descriptor's address where it has one, and otherwise its address, or its value whole, or an
    /// object's pointer alone, or anything inside a record or a fixed-length string.
    uint8_t accessesOf(const GlobalVarEntry& global) const;

    void checkExternalReference(const ExternalReference& reference) const;

    void checkCallTarget(const CallTargetEntry& target) const;

    /// Enters a variable that has been checked to lie inside its area, and refuses one that shares storage or a
    /// descriptor slot with one entered before, unless it is that one named again.
    void declare(VariableMap& map, const VarEntry& variable, Naming naming = Naming::Once);

    /// Fills in the reaches that may be made at each offset of a plain area, from `map` of the area and on.
    ///
    /// An access of `reach` bytes at `offset` (0 for taking the address) either keeps out of the declared variables or
    /// fits the one it lands in: anywhere inside a record or a fixed-length string, at the start of anything else, and
    /// then with the width of its value. An object is its pointer and its class word, of which code may read the
    /// pointer alone.
    ///
    /// It goes back from the end a run at a time: the bytes between two variables, or those of one variable, which are
    /// all its own since none may overlap.
    void fillReaches(uint8_t* bits, const VariableMap& map, std::span<const Declared> declared) const;

    /// Says why an access that fillReaches left out is wrong.
    [[gnu::noinline]] void refuseAccess(const VariableMap& map, int offset, int reach) const;

    void checkFits(const VariableMap& map, int offset, int reach) const;

    void measureFrame(const ProcTableEntry& procedure);

    /// The caller's part of the frame, from its lowest offset to the end of the arguments, holds no declared variable;
    /// what lies between that and the locals is the interpreter's.
    void fillFrameReaches(const ProcTableEntry& procedure);

    /// A descriptor is named by the offset of its slot.
    static void fillDescriptors(ReachTable& table, const Areas& areas);

    /// The room for a fixed-length store at `at` of a plain area: in the fixed-length string there, or in the storage
    /// that no variable takes, up to `length`. The caller's part of a frame holds no variable.
    size_t roomIn(const VariableMap& map, int at, size_t length) const;

    size_t roomInGlobal(size_t index, int member) const;

    /// The bytes from `at` inside a value of the type to the end of the fixed-length string there; 0 where there is
    /// none.
    size_t fixedRoom(TypeHandle type, size_t at) const;

    /// The type of the parameter whose slot is at that offset of the frame, if one is.
    std::optional<TypeHandle> parameterType(int offset) const;

    /// Codes that overshoot the byte count are refused by the call itself; here they need only be there to read.
    void checkCallDescription(size_t offset) const;

    static AreaView view(const ReachTable& table) { return {table.origin, table.bits.data(), table.bits.size()}; }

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

    std::vector<Declared> variables_;    ///< Of the module's storage, and then of the frame being checked.
    std::vector<Slot> descriptorSlots_;  ///< Of the area being declared: the storage's, and then the frame's.
    std::vector<Slot> storageSlots_;     ///< The storage's, once they are declared.
    /// By type descriptor: for a record, by offset in it, the ReachBit of each access that code may make there.
    std::vector<std::vector<uint8_t>> recordReaches_;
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

}  // namespace kx::verification
