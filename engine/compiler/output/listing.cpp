// Writes module listings. How an operand is shown follows from its kind in the opcode table.
#include "engine/compiler/output/listing.h"

#include <algorithm>
#include <bit>

#include "engine/core/modules/instruction.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/values/number_text.h"

namespace kx::compiler {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kInstructionMargin = "              |     ";
constexpr size_t kBytesPerRow = 16;

class Listing {
public:
    explicit Listing(std::string_view source) : source_(source) {}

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
        for (const Instruction& instruction : Instructions(entry.code)) {
            if (IsStatement(instruction.op)) copySourceThrough(entry.firstLine + instruction.operands[0]);
            write(kInstructionMargin, std::to_string(instruction.offset), "  ", OpcodeName(instruction.op));
            write(" (", std::to_string(static_cast<int>(instruction.op)), ")");
            for (size_t i = 0; i < instruction.info().operandCount; ++i) operand(instruction, i);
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

    void operand(const Instruction& instruction, size_t position) {
        const int value = instruction.operands[position];
        switch (instruction.info().operands[position].kind) {
            case OperandKind::Bits: {
                const double real = instruction.op == Op::PUSHI8 ? std::bit_cast<double>(instruction.bits64()) : value;
                write(" ", DoubleToText(real, kDoubleDigits).view());
                break;
            }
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

    std::string text_;
    std::string_view source_;  ///< What has not been copied yet.
    int linesCopied_ = 0;
};

}  // namespace

std::string ListModule(const ModuleContents& module, std::string_view source) {
    Listing listing{source};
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
