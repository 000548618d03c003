// The tables of the module being compiled, their limits, and the writing of the finished file.
#include "engine/compiler/output/module_image.h"

#include <algorithm>
#include <climits>

#include "engine/compiler/codegen/diagnostics.h"
#include "engine/compiler/output/module_encoder.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/buffered_file.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/modules/path_search.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/signatures.h"
#include "platform/files/paths.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

constexpr size_t kMaxVariables = 1024;  ///< In each table: the module's, the Globals' and each procedure's.
constexpr size_t kMaxExternalScripts = 1024;
constexpr size_t kMaxExternalProcedures = 512;
constexpr size_t kMaxLibraries = 128;
constexpr size_t kMaxImports = 2560;
// This limit also holds for the external references, and both tables report the same error.
constexpr size_t kMaxCallTargets = 2560;

/// Appends to a table and gives the new index; a table that is full ends the compile with `overflow`.
template <class Entry>
uint16_t Append(Diagnostics& diagnostics, std::vector<Entry>& table, Entry entry, size_t limit, Error overflow) {
    // Checked before adding, so a limit of 1024 allows the indexes 0 to 1023. fatal() does not
    // come back, and the code after such calls relies on that.
    if (table.size() >= limit) diagnostics.fatal(overflow);
    table.push_back(std::move(entry));
    return static_cast<uint16_t>(table.size() - 1);
}

/// A name as a name block can hold it: an empty one, or a NUL, would end the block.
std::string BlockName(Diagnostics& diagnostics, std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) diagnostics.fatal(Error::Internal);
    return std::string{name};
}

// Names that differ only in case are one entry, in the spelling that came first: "Foo" and then
// "FOO" both give the index of "Foo". A name that is found again does not count towards the limit,
// so a full table still accepts it.
uint16_t AppendUniqueName(Diagnostics& diagnostics, std::vector<std::string>& names, std::string_view name,
                          size_t limit, Error overflow) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (platform::EqualsIgnoringCase(names[i], name)) return static_cast<uint16_t>(i);
    }
    return Append(diagnostics, names, BlockName(diagnostics, name), limit, overflow);
}

// Entries and names are two vectors with a common index, so both must grow together.
uint16_t AppendVariable(Diagnostics& diagnostics, VariableTable& table, std::string_view name, VarEntry entry,
                        Error overflow) {
    const uint16_t index = Append(diagnostics, table.entries, entry, kMaxVariables, overflow);
    table.names.push_back(BlockName(diagnostics, name));
    return index;
}

}  // namespace

void ModuleImage::CreateModuleImage(std::string_view outputName, uint16_t classNumber) {
    // The longest name accepted has PATH_MAX - 1 bytes, which leaves room for the final NUL.
    if (outputName.size() >= PATH_MAX) diagnostics_.fatal(Error::BadFileName);
    outputName_ = outputName;
    contents_.fileClassNumber = classNumber;
    markClass(classNumber);
}

void ModuleImage::WriteModuleImage(bool compareText, platform::ScriptEncoding encoding) {
    contents_.compareText = compareText;
    contents_.encoding = encoding;
    contents_.constants = constants_.bytes();
    // Plain data takes the space up to its highest end, and each descriptor variable adds one slot
    // of fixed size. With 10 bytes of plain data and 3 descriptors this is 10 + 3 slots.
    contents_.storageSize = static_cast<uint16_t>(plainDataSize_ + contents_.descriptorCount * kDescriptorSlotSize);

    EncodedModule module;
    // The module is encoded even when nothing will be written, so that a compile that only checks
    // also reports regions that are too large.
    if (const Error error = EncodeModule(contents_, module); Failed(error)) diagnostics_.fatal(error);
    if (outputName_.empty()) return;

    BufferedFile file{instance_};
    if (!file.create(outputName_.c_str(), 0, static_cast<uint32_t>(module.size))) {
        diagnostics_.fatal(file.openFailure(Error::CannotCreateOutput));
    }
    size_t written = 0;
    for (const auto piece : module.pieces) written += file.write(piece.data(), piece.size());
    // close() stands first so that it runs even after a short write. Its result must be looked at
    // too, as a failure there also means that the file is not complete.
    if (Failed(file.close()) || written != module.size) diagnostics_.fatal(Error::CannotWriteOutput);
}

// No offset comes back when the constant data is full. fatal() ends the compile then, so the
// result is never read without a value.
uint16_t ModuleImage::AllocConstantSpace(std::span<const uint8_t> bytes) {
    const std::optional<uint16_t> offset = constants_.intern(bytes);
    if (!offset) diagnostics_.fatal(Error::TooMuchConstantData);
    return *offset;
}

// ---- Procedures ----

uint16_t ModuleImage::AddProcedureEntry(std::string_view name) {
    std::string folded = platform::LowerCased(name);
    // Callers must have dealt with duplicate names before, in any mix of upper and lower case. One
    // that arrives here is an internal error, not an error in the script.
    if (procedureNames_.contains(folded)) diagnostics_.fatal(Error::Internal);
    const uint16_t index = Append(diagnostics_, contents_.procedures, {.name = BlockName(diagnostics_, name)},
                                  kMaxProcedures, Error::TooManyProcedures);
    procedureNames_.insert(std::move(folded));
    return index;
}

// Completes an entry that AddProcedureEntry made. An index that was not given out throws from
// at().
void ModuleImage::StoreProcedureCode(uint16_t index, ProcPrototype prototype, uint16_t firstLine, uint16_t lastLine,
                                     std::span<const uint8_t> code, bool isPrivate, bool mayNameClass) {
    if (mayNameClass) markClassesUsedBy(code);
    ProcTableEntry& procedure = contents_.procedures.at(index);
    // The signature needs the prototype, so it must be computed before the next line moves it
    // away.
    procedure.signature = signatureOf(procedure.name, prototype);
    procedure.prototype = std::move(prototype);
    procedure.firstLine = firstLine;
    procedure.lastLine = lastLine;
    procedure.isPrivate = isPrivate;
    // The code is copied, so the caller can use its buffer again. The encoder later refers to this
    // copy and does not make another.
    procedure.code.assign(code.begin(), code.end());
}

// Computed with the type table as it stands at the time of the call, so record types that the
// prototype uses have to be entered before.
uint32_t ModuleImage::signatureOf(std::string_view name, const ProcPrototype& prototype) const {
    return SignatureOfProc({instance_, contents_.types}, name, prototype.resultType, prototype.parameterTypes);
}

// ---- Variables and types ----

uint16_t ModuleImage::AddVariableEntry(std::string_view name, VarEntry entry, uint16_t size, int scope) {
    // A constant string has its bytes in the constant data, so it is stored as a fixed string of
    // its own size. This must happen before the scope is looked at, since the functions below
    // choose slots and signatures by the type.
    if (entry.type == TypeCode::String && entry.has(storage_flag::kConstant))
        entry.type = {TypeCode::FixedString, size};
    if (scope == kModuleScope) return addModuleVariable(name, entry, size);
    if (scope == kGlobalScope) return addGlobal(name, entry, size);
    return addLocal(contents_.procedures.at(static_cast<size_t>(scope)), name, entry, size);
}

uint16_t ModuleImage::addModuleVariable(std::string_view name, VarEntry entry, uint16_t size) {
    // A constant counts too, though its offset is in the constant data: that only makes the storage larger.
    if (UsesDescriptorSlot(entry.type)) {
        // Descriptor variables are only counted. Their slots are added to the storage size when
        // the module is written.
        ++contents_.descriptorCount;
    } else {
        // The highest end wins, whatever the order of entry: 4 bytes at offset 8 give 12, and 4
        // bytes at offset 4 entered afterwards leave it at 12.
        plainDataSize_ = std::max<size_t>(plainDataSize_, entry.offset + size);
    }
    contents_.variables.flags |= entry.flags;
    return AppendVariable(diagnostics_, contents_.variables, name, entry, Error::TooManyModuleVariables);
}

uint16_t ModuleImage::addGlobal(std::string_view name, VarEntry entry, uint16_t size) {
    // The signature of a constant covers its value, so a changed value gives other input even when
    // the type is the same. The bytes are read from the constant data, so the constant must have
    // been placed there with AllocConstantSpace before.
    const uint32_t signature =
        entry.has(storage_flag::kConstant)
            ? SignatureOfConst(entry.type.word, std::span{constants_.bytes()}.subspan(entry.offset, size))
            : SignatureOfType({instance_, contents_.types}, entry.type);
    return Append(diagnostics_, contents_.globals, {entry, signature, size, BlockName(diagnostics_, name)},
                  kMaxVariables, Error::TooManyGlobals);
}

// The index given back is always that in the procedure's own table, also for a variable that is
// entered in the module's table as well.
uint16_t ModuleImage::addLocal(ProcTableEntry& procedure, std::string_view name, VarEntry entry, uint16_t size) {
    const uint16_t index = AppendVariable(diagnostics_, procedure.locals, name, entry, Error::TooManyLocals);
    // Only automatic variables add to the flags of the procedure's table. The flags of the others
    // go to the module's table, where their storage is.
    if (entry.has(storage_flag::kAutomatic)) {
        procedure.locals.flags |= entry.flags;
    } else {
        // A local that is not automatic lives in the module's storage, so it is entered there too,
        // under a hidden name. It thereby counts towards the storage size and also towards the
        // module's limit of variables.
        addModuleVariable(kHiddenName, entry, size);
    }
    return index;
}

uint16_t ModuleImage::AddRecordDefinition(TypeDescriptor descriptor) {
    return Append(diagnostics_, contents_.types, std::move(descriptor), kMaxTypeDescriptors, Error::TooManyRecordTypes);
}

// ---- What lies outside the module ----

uint16_t ModuleImage::AddExternalScript(std::string_view script) {
    return AppendUniqueName(diagnostics_, contents_.externalScripts, script, kMaxExternalScripts,
                            Error::TooManyExternalModules);
}

uint16_t ModuleImage::AddExternalFunction(std::string_view script, std::string_view name,
                                          const ProcPrototype& prototype) {
    // Only the script is looked up among earlier ones. The procedure gets a new entry at each
    // call, even for the same name, so callers must keep the index if they want to use it again.
    ExternDeclEntry entry{BlockName(diagnostics_, name), signatureOf(name, prototype), AddExternalScript(script)};
    return Append(diagnostics_, contents_.externalProcedures, std::move(entry), kMaxExternalProcedures,
                  Error::TooManyExternalProcedures);
}

uint16_t ModuleImage::AddDllReference(std::string_view library, std::string_view entryName, uint16_t ordinal,
                                      std::string_view declaredName) {
    if (SplitPath(library).faults != 0) diagnostics_.fatal(Error::Internal);
    std::string fileName{library};
    // Only the file name is searched for a dot, so one in a directory name does not count as an
    // extension. The extension is added before the search for duplicates, so a library given with
    // and without the default extension becomes one entry.
    if (platform::FileNameOf(library).find('.') == std::string_view::npos) {
        fileName += '.' + instance_.texts.get(TextId::LibraryExtension);
    }

    DllImportEntry import;
    import.library = AppendUniqueName(diagnostics_, contents_.libraries, fileName, kMaxLibraries, Error::TooManyDlls);
    import.declaredName = BlockName(diagnostics_, declaredName);
    // An empty entry name is what later tells ImportTable to store the ordinal, so the ordinal is
    // kept only in that case.
    if (entryName.empty()) {
        import.ordinal = ordinal;
    } else {
        import.entryName = BlockName(diagnostics_, entryName);
    }
    return Append(diagnostics_, contents_.imports, std::move(import), kMaxImports, Error::TooManyDllFunctions);
}

uint16_t ModuleImage::AddCallTarget(const CallTargetEntry& target) {
    return Append(diagnostics_, contents_.callTargets, target, kMaxCallTargets, Error::TooManyDllFunctions);
}

// Reached through markClass, which calls MarkReferenced on the symbol, and that calls back here.
void ModuleImage::AddReferencedSymbol(const moxClassSymbol& symbol) {
    // The file lists them newest first.
    contents_.classReferences.insert(contents_.classReferences.begin(),
                                     {symbol.name(), symbol.number(), static_cast<uint32_t>(symbol.version)});
}

uint16_t ModuleImage::AddExternalReference(ExternalReference reference) {
    // The reference stores only a class number, so the class must also get into the class list.
    markClass(reference.classNumber);
    return Append(diagnostics_, contents_.externalReferences, std::move(reference), kMaxCallTargets,
                  Error::TooManyDllFunctions);
}

void ModuleImage::markClass(uint16_t number) {
    // A number without a class is passed over, so callers need not test for one first.
    if (moxClassSymbol* symbol = ClassByNumber(instance_, number)) symbol->MarkReferenced();
}

/// The loader can only translate the class numbers that the class list names, so none in the code may be missed.
void ModuleImage::markClassesUsedBy(std::span<const uint8_t> code) {
    ForEachOpcode(code, [&](Op op, size_t offset) {
        // Most instructions name no class, so this one table lookup lets them pass without reading
        // their operands.
        if (!NamesClass(OpcodeKindsTable[static_cast<size_t>(op)])) [[likely]]
            return;
        const OpcodeInfo& info = InfoOf(op);
        // Only the first operandCount elements are in use. An instruction may have several class
        // operands, so the loop does not stop at the first.
        for (const Operand& operand : std::span{info.operands}.first(info.operandCount)) {
            if (operand.kind == OperandKind::Class)
                markClass(static_cast<uint16_t>(ReadOperand(&code[offset], operand)));
        }
    });
}

}  // namespace kx::compiler
