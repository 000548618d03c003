// Everything that will go into the compiled module, collected while the script compiles. Each
// addition enforces the file format's limit and ends the compile with a fatal error beyond it.
//
// Types given here are in their stored form (StoredType, type_descriptors.h). The operations that
// start from symbols are in type_descriptors.h, variable_entries.h and procedure_entries.h.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/compiler/output/constant_space.h"
#include "engine/core/modules/module_format.h"

namespace kx {
class Instance;
class moxClassSymbol;
}  // namespace kx

namespace kx::compiler {

class Diagnostics;

class ModuleImage {
public:
    /// The scopes of AddVariableEntry; a local's scope is the index of its procedure.
    static constexpr int kModuleScope = -2;
    static constexpr int kGlobalScope = -1;

    ModuleImage(Instance& instance, Diagnostics& diagnostics) : instance_(instance), diagnostics_(diagnostics) {}

    /// Starts a compile. An empty output name checks everything and writes nothing;
    /// `classNumber` is the class of an object module, else 0.
    void CreateModuleImage(std::string_view outputName, uint16_t classNumber);
    /// Lays the module out and writes it. Called once, after a compile without errors.
    /// A failure is fatal and leaves an older file of that name as it was.
    void WriteModuleImage(bool compareText, platform::ScriptEncoding encoding);

    /// The offset of these bytes in the constant data.
    uint16_t AllocConstantSpace(std::span<const uint8_t> bytes);
    uint16_t AllocConstantSpace(const void* bytes, size_t size) {
        return AllocConstantSpace({static_cast<const uint8_t*>(bytes), size});
    }

    /// Enters a procedure of this module and gives its index.
    uint16_t AddProcedureEntry(std::string_view name);
    /// `mayNameClass` false says that no instruction of `code` has a class operand, so that it need not be read for
    /// them.
    void StoreProcedureCode(uint16_t index, ProcPrototype prototype, uint16_t firstLine, uint16_t lastLine,
                            std::span<const uint8_t> code, bool isPrivate, bool mayNameClass = true);

    /// Enters a variable or named constant of `size` bytes; gives its index in its table.
    uint16_t AddVariableEntry(std::string_view name, VarEntry entry, uint16_t size, int scope);
    uint16_t AddRecordDefinition(TypeDescriptor descriptor);

    /// The index of a script that this one calls; each is entered once.
    uint16_t AddExternalScript(std::string_view script);
    /// Enters a procedure of another script and gives its external-declaration index.
    uint16_t AddExternalFunction(std::string_view script, std::string_view name, const ProcPrototype& prototype);
    /// Enters a library's routine, by `entryName` or if that is empty by `ordinal`.
    uint16_t AddDllReference(std::string_view library, std::string_view entryName, uint16_t ordinal,
                             std::string_view declaredName);
    uint16_t AddCallTarget(const CallTargetEntry& target);

    /// Enters a class that the module uses. moxClassSymbol::MarkReferenced calls it, once a class.
    void AddReferencedSymbol(const moxClassSymbol& symbol);
    /// Enters a host routine that the loader must find by name, and marks its class as used.
    uint16_t AddExternalReference(ExternalReference reference);

    /// What has been entered so far; its constant data is only filled in by WriteModuleImage.
    const ModuleContents& contents() const { return contents_; }

private:
    uint16_t addModuleVariable(std::string_view name, VarEntry entry, uint16_t size);
    uint16_t addGlobal(std::string_view name, VarEntry entry, uint16_t size);
    uint16_t addLocal(ProcTableEntry& procedure, std::string_view name, VarEntry entry, uint16_t size);
    uint32_t signatureOf(std::string_view name, const ProcPrototype& prototype) const;
    void markClass(uint16_t number);
    void markClassesUsedBy(std::span<const uint8_t> code);

    Instance& instance_;
    Diagnostics& diagnostics_;
    std::string outputName_;
    ModuleContents contents_;
    std::unordered_set<std::string>
        procedureNames_;  ///< Lower-cased, so that a name is refused twice without a search.
    ConstantSpace constants_;
    size_t plainDataSize_ = 0;
};

}  // namespace kx::compiler
