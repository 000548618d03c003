// Builds module files by hand, for the instructions and the damage that no script can produce.
// A test that uses it links kx_engine.
#pragma once

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/modules/module_format.h"
#include "engine/core/modules/opcodes.h"

namespace kx::test {

/// A number or, for a jump, the name of a label.
struct AssembledOperand {
    template <class Number>
    requires std::is_integral_v<Number> || std::is_enum_v<Number> AssembledOperand(Number number)
        : value(static_cast<int64_t>(number)) {}
    /// For PUSHI4 and PUSHI8.
    AssembledOperand(float number);
    AssembledOperand(double number);
    AssembledOperand(const char* labelName) : label(labelName) {}

    int64_t value = 0;
    std::string label;
};

/// The frame that a procedure's ENTER asks for.
struct FrameShape {
    int localBytes = 128;
    int descriptors = 4;
    int releaseEntries = 4;
    Op enter = Op::ENTER_W;
};

/// The body of one procedure: `main.op(Op::PUSHI2, 300).op(Op::JUMP_W, "done").label("done")`.
/// ENTER is put before it and LEAVE behind it.
class ProcedureAssembler {
public:
    /// One instruction, each operand in the width that the opcode table gives. ON_GOTO takes its labels and
    /// MAKE_LOCKLIST its bytes; their length words are worked out.
    template <class... Operands>
    ProcedureAssembler& op(Op opcode, const Operands&... operands) {
        emit(opcode, {AssembledOperand{operands}...});
        return *this;
    }
    void emit(Op opcode, const std::vector<AssembledOperand>& operands);
    ProcedureAssembler& label(const std::string& name);
    /// Bytes as they are.
    ProcedureAssembler& raw(std::initializer_list<uint8_t> bytes);
    /// Enters an automatic local, so that it is set up and released with the frame.
    ProcedureAssembler& local(std::string name, TypeHandle type, uint16_t offset, uint16_t flags = 0);

    /// The entry with its code complete.
    ProcTableEntry assemble() const;

    ProcTableEntry entry;  ///< Everything but the code.
    FrameShape frame;

private:
    struct Jump {
        size_t position;
        size_t width;
        std::string label;
    };

    void put(const AssembledOperand& operand, size_t width);

    std::vector<uint8_t> code_;
    std::map<std::string, size_t> labels_;
    std::vector<Jump> jumps_;
};

class ModuleAssembler {
public:
    /// Adds a procedure; they are numbered in this order. Its parameters are called p1, p2 and so on.
    ProcedureAssembler& procedure(std::string name, TypeHandle resultType = TypeCode::NoValue,
                                  std::vector<TypeHandle> parameterTypes = {});

    /// Each appends to the constant data and gives the offset. A string gets its length word and its NUL.
    uint16_t constant(const void* bytes, size_t size);
    uint16_t string(std::string_view text);
    uint16_t callDescription(uint16_t target, uint8_t argumentBytes, std::initializer_list<uint8_t> codes);

    /// Enters a module variable. `contents.storageSize` and `contents.descriptorCount` are the caller's to set.
    void variable(std::string name, TypeHandle type, uint16_t offset, uint16_t flags = 0);

    ModuleContents assemble() const;
    /// The bytes of the module's file.
    std::string file() const { return Encoded(assemble()); }
    static std::string Encoded(const ModuleContents& module);
    /// A file changed on purpose, with the checksum of what it now holds, so that the loader looks further.
    static std::string Resealed(std::string file);

    ModuleContents contents;  ///< Everything but the procedures.

private:
    std::deque<ProcedureAssembler> procedures_;
};

}  // namespace kx::test
