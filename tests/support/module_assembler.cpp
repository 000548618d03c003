// The assembler follows the opcode table and checks only its own use, so it can also write what the verifier refuses.
#include "tests/support/module_assembler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "engine/compiler/output/module_encoder.h"
#include "engine/core/modules/module_checksum.h"
#include "engine/core/modules/module_decoder.h"

namespace kx::test {
namespace {

constexpr size_t kWord = sizeof(uint16_t);

// An entry and its name share an index, so both lists must grow together. The table's flags gather
// those of all its entries.
void AddVariable(VariableTable& table, std::string name, VarEntry entry) {
    table.flags |= entry.flags;
    table.entries.push_back(entry);
    table.names.push_back(std::move(name));
}

}  // namespace

// Keeps the bits of the number, not its value: 1.0f becomes 0x3F800000. The operand's width then
// decides how many of the bytes are written, so a float belongs in an operand of four bytes and a
// double in one of eight.
AssembledOperand::AssembledOperand(float number) : value(std::bit_cast<int32_t>(number)) {}
AssembledOperand::AssembledOperand(double number) : value(std::bit_cast<int64_t>(number)) {}

// Writes the low byte first, so 0x1234 in two bytes gives 34 12; bytes beyond the width are
// dropped without a word. For a label it notes the position, and `assemble` fills in the distance
// later.
void ProcedureAssembler::put(const AssembledOperand& operand, size_t width) {
    if (!operand.label.empty()) jumps_.push_back({code_.size(), width, operand.label});
    for (size_t i = 0; i < width; ++i) code_.push_back(static_cast<uint8_t>(operand.value >> (8 * i)));
}

void ProcedureAssembler::emit(Op opcode, const std::vector<AssembledOperand>& operands) {
    put(opcode, kOpcodeSize);
    const size_t count = operands.size();
    if (opcode == Op::ON_GOTO) {
        // The length counts its own word and the targets but not the opcode: three targets give 2
        // + 6 = 8.
        put(kWord + count * kWord, kWord);
        for (const AssembledOperand& target : operands) put(target, kWord);
    } else if (opcode == Op::MAKE_LOCKLIST) {
        // Here the length does count the opcode, and also the byte that makes an odd number of
        // locks even.
        put(kOpcodeSize + kWord + count + count % 2, kWord);
        for (const AssembledOperand& lock : operands) put(lock, 1);
        // The width is 0 for an even count, and then nothing is written.
        put(kNoLock, count % 2);
    } else {
        const OpcodeInfo& info = InfoOf(opcode);
        // Only the number of operands is checked. Their values go through as they are, which lets
        // a test write code that is not valid.
        if (count != info.operandCount) throw std::logic_error{"wrong operands for " + std::string{OpcodeName(opcode)}};
        for (size_t i = 0; i < count; ++i) put(operands[i], info.operands[i].width);
    }
}

ProcedureAssembler& ProcedureAssembler::label(const std::string& name) {
    // A label may be set after the jumps to it, as they are resolved in `assemble`. Setting a name
    // again moves it for all of them.
    labels_[name] = code_.size();
    return *this;
}

ProcedureAssembler& ProcedureAssembler::raw(std::initializer_list<uint8_t> bytes) {
    code_.insert(code_.end(), bytes);
    return *this;
}

// Only describes the variable. The frame does not grow with it, so the caller sets
// `frame.localBytes` to make room.
ProcedureAssembler& ProcedureAssembler::local(std::string name, TypeHandle type, uint16_t offset, uint16_t flags) {
    AddVariable(entry.locals, std::move(name), {type, offset, static_cast<uint16_t>(flags | storage_flag::kAutomatic)});
    return *this;
}

ProcTableEntry ProcedureAssembler::assemble() const {
    // Works on a copy, so the assembler can be added to and assembled again.
    std::vector<uint8_t> body = code_;
    for (const Jump& jump : jumps_) {
        // The distance counts from the end of the operand: a two-byte operand at 1 with its label
        // at 10 gives 7, and with its label at 0 gives -3, stored as 0xFFFD. Being relative, it
        // still holds once the entry code is put in front. An unknown label throws. A label needs
        // an operand of no more than two bytes.
        const auto displacement = static_cast<uint16_t>(labels_.at(jump.label) - (jump.position + jump.width));
        std::memcpy(&body[jump.position], &displacement, jump.width);
    }

    // Two release entries give 4 + 16 = 20 bytes, which count within the frame as well.
    const int releaseBytes = 4 + 8 * frame.releaseEntries;
    const size_t frameBytes = frame.localBytes + releaseBytes + frame.descriptors * kDescriptorSlotSize;
    ProcedureAssembler whole;
    // The frame's sizes are known only now, so the entry code is written by a second assembler and
    // the body is added behind it. Test code must therefore not write its own entry or its last
    // LEAVE.
    whole.op(frame.enter, frame.descriptors, frameBytes, kParameterSlotSize * entry.prototype.parameterTypes.size(),
             releaseBytes);
    whole.code_.insert(whole.code_.end(), body.begin(), body.end());
    // The operand is 1 for a procedure that gives a Variant and 0 for any other.
    whole.op(Op::LEAVE, entry.prototype.resultType.is(TypeCode::Variant));

    ProcTableEntry finished = entry;
    finished.code = std::move(whole.code_);
    return finished;
}

ProcedureAssembler& ModuleAssembler::procedure(std::string name, TypeHandle resultType,
                                               std::vector<TypeHandle> parameterTypes) {
    ProcTableEntry& entry = procedures_.emplace_back().entry;
    entry.name = std::move(name);
    entry.prototype = {resultType, std::move(parameterTypes)};
    // The parameters are named p1, p2 and so on, one name for each type.
    for (size_t i = 1; i <= entry.prototype.parameterTypes.size(); ++i) {
        entry.prototype.parameterNames.push_back('p' + std::to_string(i));
    }
    return procedures_.back();
}

// Adds the bytes at the end and gives where they start. Equal constants are not shared and nothing
// is aligned. Offsets have 16 bits, so the constants have to stay below 64 KB.
uint16_t ModuleAssembler::constant(const void* bytes, size_t size) {
    const size_t offset = contents.constants.size();
    const auto* first = static_cast<const uint8_t*>(bytes);
    contents.constants.insert(contents.constants.end(), first, first + size);
    return static_cast<uint16_t>(offset);
}

uint16_t ModuleAssembler::string(std::string_view text) {
    const auto length = static_cast<uint16_t>(text.size());
    const uint16_t offset = constant(&length, sizeof length);
    // The view need not end in a zero, so the text is copied into a string that does. "abc" takes
    // six bytes: two for the length 3, three letters, and the zero, which the length leaves out.
    constant(std::string{text}.c_str(), text.size() + 1);
    return offset;
}

// The three parts have to be added directly one after another, because only the offset of the
// first is given back. With two codes the description takes 2 + 1 + 2 = 5 bytes.
uint16_t ModuleAssembler::callDescription(uint16_t target, uint8_t argumentBytes,
                                          std::initializer_list<uint8_t> codes) {
    const uint16_t offset = constant(&target, sizeof target);
    constant(&argumentBytes, sizeof argumentBytes);
    constant(codes.begin(), codes.size());
    return offset;
}

// Takes the flags as given, where `local` adds kAutomatic to them.
void ModuleAssembler::variable(std::string name, TypeHandle type, uint16_t offset, uint16_t flags) {
    AddVariable(contents.variables, std::move(name), {type, offset, flags});
}

ModuleContents ModuleAssembler::assemble() const {
    ModuleContents module = contents;
    // The assembled procedures follow any that a test has put into `contents` itself, which shifts
    // their indexes.
    for (const ProcedureAssembler& procedure : procedures_) module.procedures.push_back(procedure.assemble());
    return module;
}

std::string ModuleAssembler::Encoded(const ModuleContents& module) {
    std::vector<uint8_t> bytes;
    compiler::EncodedModule file;
    if (Failed(compiler::EncodeModule(module, file))) throw std::logic_error{"the module is too large"};
    // The encoder gives the file in pieces, and their order is the order in the file.
    for (const auto piece : file.pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return {bytes.begin(), bytes.end()};
}

std::string ModuleAssembler::Resealed(std::string file) {
    const std::span bytes{reinterpret_cast<uint8_t*>(file.data()), file.size()};
    size_t size = 0;
    // The loader refuses a file with a bad header or too few bytes before it looks at the sum.
    if (Failed(MeasureModule(bytes, size)) || size > bytes.size()) return file;
    // The sum covers only the size that the header gives. Bytes behind it stay in the file but do
    // not count.
    const std::span<const uint8_t> pieces[] = {bytes.first(size)};
    module_file::SealModule(bytes, pieces);
    return file;
}

}  // namespace kx::test
