// Writes module listings. How an operand is shown follows from its kind in the opcode table.
#include "engine/compiler/output/listing.h"

#include <algorithm>
#include <bit>

#include "engine/core/modules/instruction.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/builtin_table.h"
#include "engine/core/values/currency.h"
#include "engine/core/values/number_text.h"

namespace kx::compiler {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kInstructionMargin = "              |     ";
constexpr size_t kBytesPerRow = 16;

/// The types that the bits of PUSHI4 and PUSHI8 can hold. A Date is a Double.
enum class Reading : uint8_t { Long, Single, Double, Currency };

/// How a variable of the type holds the bits.
std::optional<Reading> ReadingOf(TypeHandle type) {
    if (type.isArray()) return std::nullopt;
    switch (type.code()) {
        case TypeCode::Integer:
        case TypeCode::Long: return Reading::Long;
        case TypeCode::Single: return Reading::Single;
        case TypeCode::Double:
        case TypeCode::Date: return Reading::Double;
        case TypeCode::Currency: return Reading::Currency;
        default: return std::nullopt;
    }
}

/// How a builtin takes an argument that it is given in this kind of cell, and how many slots that is.
std::pair<Reading, size_t> ReadingOfCell(uint8_t kind) {
    using builtin_table::CellOf;
    namespace type = builtin_table::type;
    if (kind == CellOf(type::Single).kind) return {Reading::Single, 1};
    if (kind == CellOf(type::Double).kind) return {Reading::Double, 2};
    if (kind == CellOf(type::Currency).kind) return {Reading::Currency, 2};
    return {Reading::Long, 1};
}

/// The type that an opcode's name gives the values it takes: its last part, or for a conversion the part after CVT.
std::optional<Reading> ReadingOf(std::string_view name) {
    constexpr std::string_view kConversion = "CVT_";
    std::string_view part = name.substr(name.rfind('_') + 1);
    if (name.starts_with(kConversion)) {
        part = name.substr(kConversion.size(), name.find('_', kConversion.size()) - kConversion.size());
    }
    if (part == "I" || part == "L") return Reading::Long;
    if (part == "F") return Reading::Single;
    if (part == "D" || part == "DT") return Reading::Double;
    if (part == "C") return Reading::Currency;
    return std::nullopt;
}

class Listing {
public:
    Listing(const ModuleContents& module, std::string_view source) : module_(module), source_(source) {}

    std::string takeText() { return std::move(text_); }

    void constantData(std::span<const uint8_t> bytes) {
        write("--- Constant Data ---");
        for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerRow) {
            hexRow(offset, bytes.subspan(offset, std::min(kBytesPerRow, bytes.size() - offset)));
        }
        write(kLineEnd, kLineEnd);
    }

    void nameBlock(std::string_view title, const std::vector<std::string>& names) {
        if (names.empty()) return;
        write("--- ", title, " ---", kLineEnd);
        for (const std::string& name : names) write(name, kLineEnd);
        write(kLineEnd);
    }

    void procedure(const ProcTableEntry& entry) {
        copySourceThrough(entry.firstLine);
        std::vector<Instruction> instructions;
        for (const Instruction& instruction : Instructions(entry.code)) instructions.push_back(instruction);
        for (size_t index = 0; index < instructions.size(); ++index) {
            const Instruction& instruction = instructions[index];
            if (IsStatement(instruction.op)) copySourceThrough(entry.firstLine + instruction.operands[0]);
            write(kInstructionMargin, std::to_string(instruction.offset), "  ", OpcodeName(instruction.op));
            write(" (", std::to_string(static_cast<int>(instruction.op)), ")");
            for (size_t i = 0; i < instruction.info().operandCount; ++i) {
                if (instruction.info().operands[i].kind == OperandKind::Bits) {
                    bits(instruction, readingOf(entry, instructions, index));
                } else {
                    operand(instruction, i);
                }
            }
            write(kLineEnd);
        }
        write(kLineEnd);
    }

private:
    template <class... Texts>
    void write(const Texts&... texts) {
        (text_.append(texts), ...);
    }

    static std::string spaced(int number) { return ' ' + std::to_string(number); }

    static std::string hex(uint8_t byte) {
        constexpr std::string_view kDigits = "0123456789abcdef";
        return {kDigits[byte / 16], kDigits[byte % 16]};
    }

    void hexRow(size_t offset, std::span<const uint8_t> row) {
        write(kLineEnd, hex(static_cast<uint8_t>(offset)), "| ");
        for (uint8_t byte : row) write(" ", hex(byte));
        for (size_t missing = row.size(); missing < kBytesPerRow; ++missing) write("   ");
        write("   | ");
        for (uint8_t byte : row) text_ += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
    }

    void copySourceThrough(int line) {
        for (; linesCopied_ < line && !source_.empty(); ++linesCopied_) {
            const size_t length = std::min(source_.find('\n'), source_.size() - 1) + 1;
            write(source_.substr(0, length));
            source_.remove_prefix(length);
            if (text_.back() != '\n') write(kLineEnd);
        }
    }

    /// The immediate of PUSHI4 or PUSHI8, in the type that the code reads it as.
    void bits(const Instruction& instruction, Reading reading) {
        const uint64_t bits =
            instruction.op == Op::PUSHI8 ? instruction.bits64() : static_cast<uint32_t>(instruction.operands[0]);
        switch (reading) {
            case Reading::Long: write(" ", LongToText(static_cast<int32_t>(bits)).view()); break;
            case Reading::Single:
                write(" ", DoubleToText(std::bit_cast<float>(static_cast<uint32_t>(bits)), kSingleDigits).view());
                break;
            case Reading::Double: write(" ", DoubleToText(std::bit_cast<double>(bits), kDoubleDigits).view()); break;
            case Reading::Currency: write(" ", CurrencyToText(Currency{static_cast<int64_t>(bits)}).view()); break;
        }
    }

    /// P-code keeps no types, so the immediate at `index` is read as the instruction that takes it from the stack reads
    /// it: an operator or a conversion by its name, a store by the variable or array element whose address is pushed
    /// just before it (or before its lock), a builtin by its argument, a procedure by the parameter whose temporary it
    /// is copied into. The stack is followed while each instruction's effect is known, within the statement; where
    /// that does not tell, the bits of PUSHI4 are a Long and those of PUSHI8 a Double.
    Reading readingOf(const ProcTableEntry& entry, const std::vector<Instruction>& instructions, size_t index) const {
        const Reading otherwise = instructions[index].op == Op::PUSHI8 ? Reading::Double : Reading::Long;
        size_t own = otherwise == Reading::Double ? 2 : 1;  // slots that it takes, or the address of its temporary
        bool isReference = false;
        size_t above = 0;  // slots pushed over it since
        for (size_t at = index + 1; at < instructions.size(); ++at) {
            const Instruction& taker = instructions[at];
            const StackEffect& effect = taker.info().stack;
            if (IsStatement(taker.op)) break;
            size_t taken = effect.takenSlots;
            if (effect.rule == StackEffect::Rule::Builtin) {
                if (isReference) return otherwise;
                const BuiltinEntry& builtin = FindBuiltin(static_cast<uint16_t>(taker.operands[0]));
                // The arguments from the top of the stack down, the context first.
                size_t slot = 0;
                for (const uint8_t kind : builtin.argKinds()) {
                    const auto [reading, slots] = ReadingOfCell(kind);
                    if (slot + slots > above) return slot == above && slots == own ? reading : otherwise;
                    slot += slots;
                }
                return otherwise;
            }
            if (effect.rule == StackEffect::Rule::Procedure) {
                // Each parameter takes one slot, the first on top.
                const auto callee = static_cast<size_t>(taker.operands[0]);
                if (!isReference || callee >= module_.procedures.size()) return otherwise;
                const std::vector<TypeHandle>& parameters = module_.procedures[callee].prototype.parameterTypes;
                if (above >= parameters.size()) return otherwise;
                return ReadingOf(parameters[above]).value_or(otherwise);
            }
            if (const std::optional<ArrayAccess> access = indexedAt(entry, instructions, at)) {
                taken = access->taken;
            } else if (!effect.isFixed()) {
                return otherwise;
            }
            if (taken > above) {
                if (taken < above + own || isReference) return otherwise;
                if (IsTemporaryCopy(taker.op) && taken == own) {
                    // A by-reference argument: what reads it is the call that takes the temporary's address.
                    isReference = true;
                    own = 1;
                    above = 0;
                    continue;
                }
                if (taker.op == Op::STORE4 || taker.op == Op::STORE8) {
                    // A store into a variable of the module or a parameter has the variable's lock before it.
                    size_t address = at - 1;
                    while (address > index && IsVariableLock(instructions[address].op)) --address;
                    return storedAs(entry, instructions, address).value_or(otherwise);
                }
                return ReadingOf(OpcodeName(taker.op)).value_or(otherwise);
            }
            // Variants are counted apart, and leave the slots where they are. Past a jump, the stack is another's.
            if (taker.target()) return otherwise;
            above = above - taken + effect.givenSlots;
        }
        return otherwise;
    }

    static bool IsTemporaryCopy(Op op) {
        return op == Op::GENREF4_B || op == Op::GENREF4_W || op == Op::GENREF8_B || op == Op::GENREF8_W;
    }

    struct ArrayAccess {
        size_t taken;  ///< the descriptor's address and the subscripts
        TypeHandle element;
    };

    /// What the instruction at `at` takes and finds, where it indexes an array variable whose descriptor's address the
    /// instruction before it pushes.
    std::optional<ArrayAccess> indexedAt(const ProcTableEntry& entry, const std::vector<Instruction>& instructions,
                                         size_t at) const {
        const Op op = instructions[at].op;
        if (!IsIndex(op) || at == 0) return std::nullopt;
        const std::optional<TypeHandle> array = variableAt(entry, instructions[at - 1]);
        if (!array || !array->isArray() || array->number >= module_.types.size()) return std::nullopt;
        const TypeDescriptor& descriptor = module_.types[array->number];
        const bool isDynamic = op != Op::ARRAY_INDEX && op != Op::ARRAY_INDEX_SAVE_B && op != Op::ARRAY_INDEX_SAVE_W;
        const size_t dimensions =
            isDynamic ? static_cast<size_t>(instructions[at].operands[0]) : descriptor.bounds.size();
        return ArrayAccess{1 + dimensions, descriptor.elementType};
    }

    /// The type of the variable, or of the array element, whose address the instruction at `at` pushes.
    std::optional<Reading> storedAs(const ProcTableEntry& entry, const std::vector<Instruction>& instructions,
                                    size_t at) const {
        if (const std::optional<ArrayAccess> access = indexedAt(entry, instructions, at)) {
            return ReadingOf(access->element);
        }
        const std::optional<TypeHandle> type = variableAt(entry, instructions[at]);
        return type ? ReadingOf(*type) : std::nullopt;
    }

    /// The type of the variable whose address, or whose descriptor's address, the instruction pushes.
    std::optional<TypeHandle> variableAt(const ProcTableEntry& entry, const Instruction& address) const {
        const auto find = [&](const VariableTable& table, bool inFrame, bool inSlot) -> std::optional<TypeHandle> {
            for (const VarEntry& variable : table.entries) {
                if (variable.has(storage_flag::kAutomatic) == inFrame && UsesDescriptorSlot(variable.type) == inSlot &&
                    variable.offset == address.operands[0]) {
                    return variable.type;
                }
            }
            return std::nullopt;
        };
        switch (address.op) {
            case Op::PUSHA_LOC_B:
            case Op::PUSHA_LOC_W: return find(entry.locals, true, false);
            case Op::PUSHA_LOC_DESCR_B:
            case Op::PUSHA_LOC_DESCR_W: return find(entry.locals, true, true);
            case Op::PUSHA_MD_B:
            case Op::PUSHA_MD_W: return find(module_.variables, false, false);
            case Op::PUSHA_MD_DESCR_B:
            case Op::PUSHA_MD_DESCR_W: return find(module_.variables, false, true);
            case Op::PUSHA_GLOBAL_B:
            case Op::PUSHA_GLOBAL_W:
                if (static_cast<size_t>(address.operands[0]) < module_.globals.size()) {
                    return module_.globals[static_cast<size_t>(address.operands[0])].type;
                }
                return std::nullopt;
            default: return std::nullopt;
        }
    }

    void operand(const Instruction& instruction, size_t position) {
        const int value = instruction.operands[position];
        switch (instruction.info().operands[position].kind) {
            case OperandKind::Builtin:
                write(" [", spaced(value), " ] ", FindBuiltin(static_cast<uint16_t>(value)).name);
                break;
            case OperandKind::Jump: write(spaced(value), " [", spaced(*instruction.target()), " ]"); break;
            case OperandKind::JumpTable:
                write(spaced(value), " (", spaced(static_cast<int>(instruction.caseCount())), " )");
                for (size_t i = 0; i < instruction.caseCount(); ++i) {
                    write(",", spaced(instruction.caseDisplacement(i)), "[", spaced(instruction.caseTarget(i)), " ]");
                }
                break;
            case OperandKind::LockList:
                write(spaced(value));
                for (uint8_t lock : instruction.lockBytes()) write(spaced(lock));
                break;
            default: write(spaced(value));
        }
    }

    const ModuleContents& module_;
    std::string text_;
    std::string_view source_;  ///< What has not been copied yet.
    int linesCopied_ = 0;
};

}  // namespace

std::string ListModule(const ModuleContents& module, std::string_view source) {
    Listing listing{module, source};
    listing.constantData(module.constants);
    listing.nameBlock("DLLs", module.libraries);
    listing.nameBlock("DLL Functions", NamesOf(module.imports, &DllImportEntry::declaredName));
    listing.nameBlock("DLL Functions w/o Ordinals", NamesOf(module.imports, &DllImportEntry::entryName));
    listing.nameBlock("Module Vars", module.variables.names);
    listing.nameBlock("Resources", NamesOf(module.procedures, &ProcTableEntry::name));
    listing.nameBlock("Global Vars", NamesOf(module.globals, &GlobalVarEntry::name));
    listing.nameBlock("External Modules", module.externalScripts);
    listing.nameBlock("External MOX Functions", NamesOf(module.externalProcedures, &ExternDeclEntry::name));

    std::vector<const ProcTableEntry*> procedures;
    for (const ProcTableEntry& procedure : module.procedures) procedures.push_back(&procedure);
    std::stable_sort(procedures.begin(), procedures.end(),
                     [](const ProcTableEntry* a, const ProcTableEntry* b) { return a->firstLine < b->firstLine; });
    for (const ProcTableEntry* procedure : procedures) listing.procedure(*procedure);
    return listing.takeText();
}

}  // namespace kx::compiler
